#pragma once
// Tells where one survey line ends and the next begins within one run of pings.
// A surveyor records a whole lawnmower in one file (or runs it live without a
// break): the legs are separate lines for the mosaic (each its own swath, and
// two legs over the same ground are 200 % coverage, not a line over itself), so
// a run is cut where the track has turned by `maxTurn` degrees since its line
// began. The heading change is the unwrapped heading now less at the line's
// start, so compass jitter and gentle weaving never add up to a turn. After a
// cut the rest of the same turn is not counted: the half circle between two
// legs is cut once, 90 degrees round, and the square corners of a box survey
// once each. A turn that goes on the same way (a circle) is cut only once.
// Plain C++.

class TurnSplitter
{
public:
    explicit TurnSplitter(double maxTurn = 90.0) : m_maxTurn(maxTurn) {}

    // The next ping's heading (degrees true; not a finite number: unknown, it
    // changes nothing). True when this ping begins a new line.
    bool turned(double heading);
    // A new line began for another reason (a gap, another file).
    void reset() { m_have = false; }
    // Degrees turned since the current line began (signed, clockwise positive).
    double turnedSoFar() const { return m_turned; }

private:
    double m_maxTurn;
    bool m_have = false;
    double m_last = 0.0;
    double m_turned = 0.0;
    bool m_settling = false;   // just cut: the turn that made the cut is still going on
    double m_turnSign = 0.0;   // +1 a cut turning clockwise, -1 anticlockwise
};
