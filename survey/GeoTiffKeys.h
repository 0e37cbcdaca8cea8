#pragma once
// The GeoTIFF georeference this program writes and reads: the model type, the
// raster type, the coordinate system's EPSG code, and where the raster lies in
// model space (a tie point with a pixel scale, or a transformation matrix).
// One place for both the line image writer (GeoTiffLine) and the map layer's
// reader (GeoTiffImage), so the two cannot drift apart.

typedef struct tiff TIFF;

struct GeoTiffKeys
{
    enum Model { NoModel = 0, Projected = 1, Geographic = 2 };
    enum ReadResult { Read, NoPlacement, BadPlacement, NoKeys };

    int model = NoModel;     // GTModelTypeGeoKey
    bool pixelIsPoint = false; // GTRasterTypeGeoKey: a tie point on a pixel's centre
    int projectedEpsg = 0;   // ProjectedCSTypeGeoKey
    int geographicEpsg = 0;  // GeographicTypeGeoKey
    bool matrix = false;     // placed by ModelTransformationTag
    double m[16] = {};
    double tieI = 0, tieJ = 0, tieX = 0, tieY = 0; // ModelTiepointTag
    double scaleX = 0, scaleY = 0;                 // ModelPixelScaleTag

    // A north-up image on a UTM grid: the top-left corner of its top-left pixel
    // at (west, north), `pixel` metres square, pixel-is-area.
    static GeoTiffKeys northUpUtm(int epsg, double west, double north, double pixel);

    // Writes the tags and the keys; false when libgeotiff refused them.
    bool write(TIFF* tif) const;
    ReadResult read(TIFF* tif);

    // Model coordinates (x east or longitude, y north or latitude) of the outer
    // edge of raster position (i, j): pixel corners, whatever the raster type.
    void rasterToModel(double i, double j, double& x, double& y) const;
};
