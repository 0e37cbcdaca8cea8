import QtQuick

// Buttons in one line at a pane's edge; when the pane is too narrow for the line
// they wrap onto further lines instead of leaving the pane.
Flow {
    id: flow
    property real maxWidth: parent ? parent.width : 0
    // Width of all visible buttons side by side.
    readonly property real m_lineWidth: {
        var w = 0, n = 0;
        for (var i = 0; i < children.length; ++i) {
            if (!children[i].visible)
                continue;
            w += children[i].width;
            ++n;
        }
        return n > 0 ? w + spacing * (n - 1) + leftPadding + rightPadding : 0;
    }
    width: Math.max(0, Math.min(m_lineWidth, maxWidth))
    spacing: 5
}
