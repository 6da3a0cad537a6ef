#!/usr/bin/env python3
"""Checks the mix that SDL's disk audio driver wrote: signed 16-bit mono samples at 44.1 kHz.

Usage: audio_check.py FILE audible|silent
audible: at least MIN_LOUD_SECONDS of samples are louder than LOUD (a clip really sounded).
silent: no sample is louder than QUIET. Both ask for MIN_SECONDS of output, so that a device that never
ran cannot pass for a silent one.
"""
import array
import sys

RATE = 44100
MIN_SECONDS = 1.0
LOUD = 1000           # of 32767: about -30 dB
MIN_LOUD_SECONDS = 0.05
QUIET = 16            # rounding noise at most


def main():
    path, want = sys.argv[1], sys.argv[2]
    samples = array.array("h")
    try:
        with open(path, "rb") as f:
            samples.frombytes(f.read())
    except (OSError, ValueError) as e:
        print("%s: %s" % (path, e))
        return 1
    if sys.byteorder == "big":
        samples.byteswap()
    seconds = len(samples) / float(RATE)
    peak = max((abs(s) for s in samples), default=0)
    loud = sum(1 for s in samples if abs(s) > LOUD) / float(RATE)
    print("%s: %.2f s of sound, peak %d, %.3f s louder than %d" % (path, seconds, peak, loud, LOUD))
    if seconds < MIN_SECONDS:
        print("the audio device wrote less than %.1f s: it did not run" % MIN_SECONDS)
        return 1
    if want == "audible" and loud < MIN_LOUD_SECONDS:
        print("nothing could be heard")
        return 1
    if want == "silent" and peak > QUIET:
        print("something could be heard although the sound is off")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
