#!/usr/bin/env python3
"""Writes presets/default.ies, the light profile a spot light gets when its light tag names none.

The profile is an LM-63-2002 photometric file of a rotationally symmetric spot: full intensity
on the axis, half of it 15 degrees off the axis (a 30 degree beam), a tenth at about 27 degrees
(the field), and a faint spill out to 90 degrees. The candela values are absolute (multiplier 1)
and the lamp's lumens are the flux the distribution gives. Run it from the repository root; the
file is committed.
"""
import math

PEAK_CD = 2500.0
BEAM_HALF_ANGLE = 15.0
SPILL_CD = 12.0
ANGLES = list(range(0, 91, 5))


def candela(theta):
    beam = PEAK_CD * 0.5 ** ((theta / BEAM_HALF_ANGLE) ** 2)
    # A little light scattered by the reflector's rim, fading to nothing at 90 degrees.
    spill = SPILL_CD * math.cos(math.radians(theta))
    return beam + spill


def flux(values):
    """Lumens of a symmetric distribution: 2 pi times the integral of I(theta) sin(theta)."""
    total = 0.0
    for (a0, i0), (a1, i1) in zip(zip(ANGLES, values), zip(ANGLES[1:], values[1:])):
        t0, t1 = math.radians(a0), math.radians(a1)
        total += 0.5 * (i0 + i1) * (math.cos(t0) - math.cos(t1))
    return 2.0 * math.pi * total


def main():
    values = [round(candela(a), 1) for a in ANGLES]
    lumens = round(flux(values))
    lines = [
        "IESNA:LM-63-2002",
        "[TEST] computed distribution, not a measurement",
        "[MANUFAC] Tolvane",
        "[LUMCAT] TOLVANE-DEFAULT-SPOT",
        "[LUMINAIRE] Spot light, 30 degree beam, 54 degree field",
        "[LAMP] one lamp of %d lumens" % lumens,
        "[OTHER] The default light profile of spot lights without a profile of their own.",
        "TILT=NONE",
        # lamps, lumens per lamp, multiplier, vertical angles, horizontal angles, photometric
        # type C, units metres, round opening of 10 cm (negative width and length), height 0
        "1 %d 1 %d 1 1 2 -0.1 -0.1 0" % (lumens, len(ANGLES)),
        # ballast factor, ballast-lamp photometric factor, input watts
        "1.0 1.0 60",
        " ".join(str(a) for a in ANGLES),
        "0",
    ]
    for start in range(0, len(values), 10):
        lines.append(" ".join("%.1f" % v for v in values[start:start + 10]))
    with open("presets/default.ies", "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
