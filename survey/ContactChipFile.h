#pragma once
// Image chips of contacts from a recording (DB or XTF): the file read twice as a
// stream (the navigation of every ping into the navigation model, then the
// samples), the pings whose across-track line passes within reach of a contact
// made into ground-range profiles (the water column removed over the tracked
// bottom) and drawn into its chip by ContactChip. Memory: the model's fixes, one
// frame, and the profiles of the pings near each contact.

#include "geo/NavigationModel.h"
#include "survey/ContactChip.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace ContactChipFile {

struct Request {
    double latitude = 0.0;    // where the contact is (the chip's centre)
    double longitude = 0.0;
    // The reception time of the contact's ping (µs since 1970 UTC; 0 = unknown):
    // only pings within a few minutes of it are drawn, so a line that passes the
    // place twice gives the pass the contact was marked on.
    int64_t pingTimeUs = 0;
};

struct Result {
    bool ok = false;          // the file was read (a chip may still be empty: no ping near)
    QString error;            // why not, for the operator
    QString warning;          // the file was damaged part-way: drawn up to there
    std::vector<ContactChip::Chip> chips;   // one per request, in order
    std::vector<int> pings;                 // pings drawn into each
};

Result render(const QString& path, const NavigationSettings& navigation, const std::vector<Request>& requests,
              const ContactChip::Options& options = {});

} // namespace ContactChipFile
