#pragma once
// One object per thing on the seabed, however many lines saw it. Plain C++.
//
// Contacts of DIFFERENT lines closer than a distance (default 3 m) are offered as
// one object with several observations (linked in chains: a contact near any
// observation of an object joins it); two contacts of the same line are never
// linked to each other directly, a line sees an object once. The operator's
// decisions are kept in each contact's group id:
//    0   not decided: offered by distance as above;
//   > 0  confirmed: every contact with that id is one object, whatever the
//        distance; an undecided contact near it is offered to join it;
//   < 0  split off: an object of its own, never offered again.
// The merged position is the mean of the observations on a grid centred on them
// (not a mean of degrees, so it holds across the 180th meridian), its spread the
// largest distance of an observation from it.

#include <cstdint>
#include <string>
#include <vector>

namespace ContactGrouping {

struct Observation {
    double latitude = 0.0;    // degrees; a contact without a finite position stays alone
    double longitude = 0.0;
    std::string line;         // the recording it was seen on; empty = unknown (unlike every other)
    int32_t groupId = 0;
};

struct Object {
    std::vector<int> observations;   // indices into the input, ascending
    double latitude = 0.0;           // merged position
    double longitude = 0.0;
    double spread = 0.0;             // m
    int32_t groupId = 0;             // the confirmed id shared by all, else 0
    bool decided = false;            // every observation confirmed in this one group (or split off)
};

struct Options {
    double distance = 3.0;           // m
};

// Every observation in exactly one object, objects in the order of their first
// observation.
std::vector<Object> group(const std::vector<Observation>& observations, const Options& options = {});

// The mean position and spread of some observations (false when none has a position).
bool merge(const std::vector<Observation>& observations, const std::vector<int>& which, double& latitude,
           double& longitude, double& spread);

// A group id not in use yet (one past the highest).
int32_t newGroupId(const std::vector<Observation>& observations);

// The operator's decisions on an offered object, written into the observations'
// group ids: confirm gives them all one new id (returned); split marks each one an
// object of its own.
int32_t confirm(std::vector<Observation>& observations, const Object& object);
void split(std::vector<Observation>& observations, const Object& object);

} // namespace ContactGrouping
