/*
 * Clusters observations into objects with a union-find over their indices. group first joins those
 * sharing a positive group id, then sweeps the rest in latitude order for close pairs and joins
 * these nearest first where mayOffer allows; merge then gives each object its position and spread.
 * confirm and split write a decision into the observations' group ids, which the next call of
 * group reads. An Object holds only indices, so it has meaning only with the vector it was made
 * from.
 */
#include "survey/ContactGrouping.h"

#include "geo/LocalGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace ContactGrouping {

namespace {

// Dividing by the smallest length of a degree gives the widest window in degrees, so the sweep in
// group misses no pair at higher latitudes.
constexpr double kMetresPerDegreeLatitude = 110574.0;   // the least, at the equator

bool placed(const Observation& o)
{
    return std::isfinite(o.latitude) && std::isfinite(o.longitude) && std::abs(o.latitude) <= 90.0
        && std::abs(o.longitude) <= 360.0;
}

double metresBetween(const Observation& a, const Observation& b)
{
    // The grid's meridian lies half-way between the two. For 179.9999 and -179.9999 the relative
    // longitude is 0.0002, so the meridian is 180 and the pair stays close together.
    const LocalGrid grid(a.longitude + LocalGrid::relativeLongitude(a.longitude, b.longitude) / 2.0);
    double ea, na, eb, nb;
    // Infinity is never below the limit, so a pair that can't be projected is not linked.
    if (!grid.forward(a.latitude, a.longitude, ea, na) || !grid.forward(b.latitude, b.longitude, eb, nb))
        return std::numeric_limits<double>::infinity();
    return std::hypot(eb - ea, nb - na);
}

struct Link {
    double metres;
    int a, b;
};

// Union-find whose components remember their confirmed id and the lines they hold.
struct Components {
    // The confirmed ids and lines are current only at a component's root; look them up through
    // root().
    std::vector<int> parent;
    std::vector<int32_t> confirmed;
    std::vector<std::vector<std::string>> lines;

    int root(int i)
    {
        // Each step hangs a node on its grandparent, which shortens the path for later lookups.
        // This is why even a lookup changes parent.
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    }
    void join(int a, int b)
    {
        a = root(a);
        b = root(b);
        if (a == b)
            return;
        parent[size_t(b)] = a;
        // Component a keeps its own id if it has one, and b's would then be lost. Offers must
        // therefore pass mayOffer first; the joins of confirmed groups bring together equal ids
        // only.
        if (confirmed[size_t(a)] == 0)
            confirmed[size_t(a)] = confirmed[size_t(b)];
        lines[size_t(a)].insert(lines[size_t(a)].end(), lines[size_t(b)].begin(), lines[size_t(b)].end());
        lines[size_t(b)].clear();
    }
    // An offer never joins two confirmed objects, nor two sightings from one line.
    bool mayOffer(int a, int b)
    {
        a = root(a);
        b = root(b);
        if (a == b)
            return false;
        const int32_t ca = confirmed[size_t(a)], cb = confirmed[size_t(b)];
        if (ca != 0 && cb != 0 && ca != cb)
            return false;
        for (const std::string& l : lines[size_t(b)])
            if (std::find(lines[size_t(a)].begin(), lines[size_t(a)].end(), l) != lines[size_t(a)].end())
                return false;
        return true;
    }
};

} // namespace

bool merge(const std::vector<Observation>& observations, const std::vector<int>& which, double& latitude,
           double& longitude, double& spread)
{
    // Indices out of range and observations without a valid position are left out, so they don't
    // pull on the mean.
    std::vector<const Observation*> used;
    for (int i : which)
        if (i >= 0 && size_t(i) < observations.size() && placed(observations[size_t(i)]))
            used.push_back(&observations[size_t(i)]);
    if (used.empty())
        return false;
    // The grid's meridian: the mean longitude taken relative to the first, so
    // observations either side of the 180th meridian stay together.
    const double reference = used.front()->longitude;
    double relative = 0.0;
    for (const Observation* o : used)
        relative += LocalGrid::relativeLongitude(reference, o->longitude);
    const LocalGrid grid(reference + relative / double(used.size()));
    std::vector<double> east(used.size()), north(used.size());
    double sumE = 0.0, sumN = 0.0;
    for (size_t k = 0; k < used.size(); ++k) {
        grid.forward(used[k]->latitude, used[k]->longitude, east[k], north[k]);
        sumE += east[k];
        sumN += north[k];
    }
    const double meanE = sumE / double(used.size());
    const double meanN = sumN / double(used.size());
    if (!grid.inverse(meanE, meanN, latitude, longitude))
        return false;
    // A single observation has spread 0; two that lie 2 m apart have 1, each being 1 m from the
    // mean. On a false return spread is not written.
    spread = 0.0;
    for (size_t k = 0; k < used.size(); ++k)
        spread = std::max(spread, std::hypot(east[k] - meanE, north[k] - meanN));
    return true;
}

std::vector<Object> group(const std::vector<Observation>& observations, const Options& options)
{
    const int n = int(std::min<size_t>(observations.size(), size_t(std::numeric_limits<int>::max())));
    Components c;
    c.parent.resize(size_t(n));
    std::iota(c.parent.begin(), c.parent.end(), 0);
    c.confirmed.resize(size_t(n), 0);
    c.lines.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const Observation& o = observations[size_t(i)];
        // A split observation counts as unconfirmed here; what keeps it alone is the groupId test
        // when byLatitude is filled.
        c.confirmed[size_t(i)] = std::max(0, o.groupId);
        if (!o.line.empty())
            c.lines[size_t(i)].push_back(o.line);
    }
    // Confirmed objects first, as the operator made them.
    std::vector<int> firstOfGroup;
    {
        std::vector<std::pair<int32_t, int>> ids;
        for (int i = 0; i < n; ++i)
            if (observations[size_t(i)].groupId > 0)
                ids.push_back({observations[size_t(i)].groupId, i});
        // Sorting puts equal ids side by side, so joining neighbours is enough: (5,0), (5,3),
        // (7,1) joins 0 with 3. mayOffer is not asked, because the operator's choice outranks the
        // rule about lines.
        std::sort(ids.begin(), ids.end());
        for (size_t k = 1; k < ids.size(); ++k)
            if (ids[k].first == ids[k - 1].first)
                c.join(ids[k - 1].second, ids[k].second);
    }
    // Offers: pairs closer than the distance from different lines, nearest first.
    const double limit = std::isfinite(options.distance) && options.distance > 0.0 ? options.distance : 0.0;
    std::vector<int> byLatitude;
    for (int i = 0; i < n; ++i)
        if (placed(observations[size_t(i)]) && observations[size_t(i)].groupId >= 0)
            byLatitude.push_back(i);
    std::sort(byLatitude.begin(), byLatitude.end(),
              [&](int a, int b) { return observations[size_t(a)].latitude < observations[size_t(b)].latitude; });
    // The window has 1% to spare, as the exact test follows in metres. For 3 m it is about
    // 0.0000274 degrees.
    const double latitudeWindow = limit / kMetresPerDegreeLatitude * 1.01;
    std::vector<Link> links;
    for (size_t k = 0; k < byLatitude.size(); ++k) {
        const Observation& a = observations[size_t(byLatitude[k])];
        for (size_t m = k + 1; m < byLatitude.size(); ++m) {
            const Observation& b = observations[size_t(byLatitude[m])];
            // Latitudes ascend, so every later observation is at least as far off and the inner
            // loop can stop.
            if (b.latitude - a.latitude > latitudeWindow)
                break;
            if (!a.line.empty() && a.line == b.line)
                continue;
            if (a.groupId > 0 && a.groupId == b.groupId)
                continue;   // already one object
            const double d = metresBetween(a, b);
            if (d < limit)
                links.push_back({d, byLatitude[k], byLatitude[m]});
        }
    }
    std::stable_sort(links.begin(), links.end(), [](const Link& x, const Link& y) { return x.metres < y.metres; });
    for (const Link& l : links)
        if (c.mayOffer(l.a, l.b))
            c.join(l.a, l.b);

    std::vector<Object> objects;
    // Walking the indices upward and opening an object at its first member gives the promised
    // order of objects and ascending indices within each.
    std::vector<int> objectOfRoot(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const int r = c.root(i);
        if (objectOfRoot[size_t(r)] < 0) {
            objectOfRoot[size_t(r)] = int(objects.size());
            objects.emplace_back();
        }
        objects[size_t(objectOfRoot[size_t(r)])].observations.push_back(i);
    }
    for (Object& o : objects) {
        const int32_t first = observations[size_t(o.observations.front())].groupId;
        const bool same = std::all_of(o.observations.begin(), o.observations.end(),
                                      [&](int i) { return observations[size_t(i)].groupId == first; });
        // Ids 5, 5 and 0 are not the same, so the object is an undecided offer with id 0. A lone
        // observation with -1 also reports id 0 but counts as decided.
        o.groupId = same && first > 0 ? first : 0;
        o.decided = same && first != 0 && (first > 0 || o.observations.size() == 1);
        if (!merge(observations, o.observations, o.latitude, o.longitude, o.spread)) {
            o.latitude = o.longitude = std::numeric_limits<double>::quiet_NaN();
            o.spread = 0.0;
        }
    }
    return objects;
}

int32_t newGroupId(const std::vector<Observation>& observations)
{
    // Starting from 0 ignores negative ids, so the first id handed out is 1.
    int32_t highest = 0;
    for (const Observation& o : observations)
        highest = std::max(highest, o.groupId);
    if (highest < std::numeric_limits<int32_t>::max())
        return highest + 1;
    // Every id up to the top taken by its highest: the lowest free one.
    std::vector<int32_t> ids;
    for (const Observation& o : observations)
        if (o.groupId > 0)
            ids.push_back(o.groupId);
    std::sort(ids.begin(), ids.end());
    // Looks for the first gap in the sorted ids: with 1, 2, 2, 4 next climbs to 3, the second 2
    // changes nothing, and 4 ends the search with 3.
    int32_t next = 1;
    for (int32_t id : ids) {
        if (id > next)
            break;
        if (id == next)
            ++next;
    }
    return next;
}

int32_t confirm(std::vector<Observation>& observations, const Object& object)
{
    // An object that already has an id keeps it. One mixing confirmed and undecided observations
    // reports 0, so all its members, the confirmed ones too, move to a new id.
    const int32_t id = object.groupId > 0 ? object.groupId : newGroupId(observations);
    for (int i : object.observations)
        if (i >= 0 && size_t(i) < observations.size())
            observations[size_t(i)].groupId = id;
    return id;
}

void split(std::vector<Observation>& observations, const Object& object)
{
    // All may share -1 without becoming one object: group joins by id only above 0 and offers only
    // ids from 0 up.
    for (int i : object.observations)
        if (i >= 0 && size_t(i) < observations.size())
            observations[size_t(i)].groupId = -1;
}

} // namespace ContactGrouping
