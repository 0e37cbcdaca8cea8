/*
 * Shrinks an overhanging window first, then places its frame using the new size. It keeps no
 * state, so a repeated call on a window that already fits returns false and changes nothing.
 */
#include "showClass/WindowFit.h"

#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWindowFit, "oq.window")

bool WindowFit::keepOnScreen(QWindow* window) const
{
    if (!window || !window->screen() || window->visibility() == QWindow::Maximized
        || window->visibility() == QWindow::FullScreen)
        return false;
    const QRect area = window->screen()->availableGeometry();
    const QMargins frame = window->frameMargins();
    const QRect outer = window->frameGeometry();
    if (area.contains(outer))
        return false;
    // The client area left inside the free area once the frame is counted, but no
    // smaller than the window allows.
    const int w = std::max(window->minimumWidth(),
                           std::min(window->width(), area.width() - frame.left() - frame.right()));
    const int h = std::max(window->minimumHeight(),
                           std::min(window->height(), area.height() - frame.top() - frame.bottom()));
    const int fw = w + frame.left() + frame.right();
    const int fh = h + frame.top() + frame.bottom();
    // The + 1 is needed because QRect::right() is left + width - 1: an area 1920 wide from 0 and
    // fw 800 give x up to 1120. The inner max stops clamp's bounds from crossing when the minimum
    // size exceeds the area.
    const int fx = std::clamp(outer.x(), area.left(), std::max(area.left(), area.right() + 1 - fw));
    const int fy = std::clamp(outer.y(), area.top(), std::max(area.top(), area.bottom() + 1 - fh));
    window->resize(w, h);
    window->setFramePosition(QPoint(fx, fy));
    qCInfo(lcWindowFit) << "窗口超出屏幕可用区域，已调整为" << w << "x" << h << "于" << fx << fy;
    return true;
}
