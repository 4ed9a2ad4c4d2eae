#pragma once

namespace korvane::drums
{
/** How the analysis cuts a song into sections. */
enum class SectionMethod : int
{
    /** Bars labelled from the normalised energy curve, runs joined and repaired. */
    text = 0,
    /** Sections cut where the sound changes from one phrase to the next, and labelled from
        their energy and from which of them come back. */
    phrase = 1
};
} // namespace korvane::drums
