#include "survey/TurnSplitter.h"

#include <cmath>

bool TurnSplitter::turned(double heading)
{
    if (!std::isfinite(heading))
        return false;
    if (!m_have) {
        m_have = true;
        m_last = heading;
        m_turned = 0.0;
        m_settling = false;
        return false;
    }
    // The step from the last heading, the short way round.
    double step = std::fmod(heading - m_last, 360.0);
    if (step > 180.0)
        step -= 360.0;
    else if (step < -180.0)
        step += 360.0;
    m_last = heading;
    if (m_settling) {
        // Still turning the way the cut was made: the rest of the turn belongs to
        // the new line and is not counted towards its next cut, so a half circle
        // between two legs is cut once, whatever it overshoots.
        if (step * m_turnSign > 0.0)
            return false;
        m_settling = false;
    }
    m_turned += step;
    if (std::fabs(m_turned) < m_maxTurn)
        return false;
    m_turnSign = m_turned > 0.0 ? 1.0 : -1.0;
    m_turned = 0.0;
    m_settling = true;
    return true;
}
