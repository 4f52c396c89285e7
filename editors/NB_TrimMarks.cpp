/*
 * Finds which trim mark, if any, lies under a mouse x in a sequence area, and supplies the hint
 * text for that mark.
 */
#include "editors/NB_TrimMarks.h"

using namespace ampliko;

namespace {}

TTrimMark ampliko::TrimMarkAt(const TSample& s, int x, int centre, int actualBasePos, int xtick) {
    const long long o = s.Offset;
    // With xtick 10, centre 200 and the cursor on column 5, LeftTrim 5 and Offset 0 give left =
    // 190, so x from 191 to 199 hits. An xtick of 1 makes the zone 0 and nothing hits.
    const long long left = xtick * (o + s.LeftTrim - actualBasePos - 1) + centre;
    const long long right = centre + (o + s.RightTrim - actualBasePos) * xtick;
    const long long zone = 2 * (xtick / 2);
    if (x > left && x < left + zone) return TTrimMark::Left;
    if (x > right && x < right + zone) return TTrimMark::Right;
    return TTrimMark::None;
}

QString ampliko::TrimMarkHint(TTrimMark mark) {
    if (mark == TTrimMark::Left)
        return "<b>Left trim end:</b><br>Set the trim end by dragging this mark with the mouse.<br>If you use <b>CTRL + left "
               "mouse "
               "click</b>, the trim end can be set to the baseposition under the mouse cursor.";
    if (mark == TTrimMark::Right)
        return "<b>Right trim end:</b><br>Set the trim end by dragging this mark with the mouse.<br>If you use <b>CTRL + right "
               "mouse "
               "click</b>, the trim end can be set to the baseposition under the mouse cursor.";
    return {};
}
