#pragma once

// The steps the host fuzz target reads from its input, by the number it reads for each; the
// seed maker writes sessions in the same numbers.
struct HostFuzzStep
{
    enum Step : int
    {
        prepare = 0,
        block = 1, // 2 and 3 play a block too, so blocks come as often as a host sends them
        playHead = 4,
        buses = 5,
        arm = 6,
        stop = 7,
        watchdog = 8,
        handOver = 9, // then a flag: the timer's delivery too; then 0 to let the job run, else cancel it
        save = 10,
        restore = 11,
        offline = 12,
        regenerate = 13,
        cancel = 14,
        views = 15,
        lastStep = views
    };
};
