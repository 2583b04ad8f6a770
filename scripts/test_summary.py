#!/usr/bin/env python3
"""The closing summary of scripts/test.sh, from what each preset left in DIR: PRESET.xml (ctest's
JUnit report), PRESET.skips (one line per skip: capability, test, reason, tab-separated) and
PRESET.result (how the preset ended, when it ended well).
    test_summary.py DIR PRESET...   (the presets that ran, in order; the last may have failed)"""
import os
import sys
import xml.etree.ElementTree as ElementTree


def counts(report):
    """(passed, failed, skipped) of one ctest JUnit report, None where there is none."""
    try:
        suite = ElementTree.parse(report).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    tests, failed, skipped = (int(suite.get(k, "0")) for k in ("tests", "failures", "skipped"))
    skipped += int(suite.get("disabled", "0"))
    return tests - failed - skipped, failed, skipped


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def main():
    folder, presets = sys.argv[1], sys.argv[2:]
    print("=== summary ===")
    total = [0, 0, 0]
    for preset in presets:
        found = counts(os.path.join(folder, preset + ".xml"))
        ended = read(os.path.join(folder, preset + ".result"))
        if found:
            total = [t + n for t, n in zip(total, found)]
            line = "%d passed, %d failed, %d skipped" % found
        else:
            line = "no test ran"
        print("%s: %s; %s" % (preset, line, ended.strip() if ended else "FAILED"))
    print("total: %d passed, %d failed, %d skipped" % tuple(total))

    print("skipped here, and why:")
    seen = set()
    for preset in presets:
        for entry in (read(os.path.join(folder, preset + ".skips")) or "").splitlines():
            if (preset, entry) in seen or entry.count("\t") != 2:
                continue
            seen.add((preset, entry))
            capability, test, reason = entry.split("\t")
            print("  %-18s %-9s %s: %s" % (preset, capability, test, reason))
    if not seen:
        print("  nothing")


if __name__ == "__main__":
    main()
