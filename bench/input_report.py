"""What bench/measure-input and bench/measure-input-wayland share: running both
programs in turn and printing their input-to-screen figures against the goal."""

import statistics

RUNS = 15
WARM_UP_RUNS = 1   # each program once first, so that both meet a warm file cache
GOAL_RATIO = 1.1


def alternate(measure, editor, plain, gestures):
    """Runs measure(program, run) (each gesture's time in milliseconds) for each
    program WARM_UP_RUNS times unrecorded, then RUNS times alternating, so that a
    change in the machine's load meets both alike. Returns each program's times
    per gesture."""
    run = 0
    for _ in range(WARM_UP_RUNS):
        measure(editor, run := run + 1)
        measure(plain, run := run + 1)
    times = {program: {gesture: [] for gesture in gestures} for program in (editor, plain)}
    for _ in range(RUNS):
        for program in (editor, plain):
            for gesture, ms in measure(program, run := run + 1).items():
                times[program][gesture].append(ms)
    return times[editor], times[plain]


def percentile95(values):
    return statistics.quantiles(values, n=20, method="inclusive")[18]


def print_figures(title, prefix, editor_ms, plain_ms):
    """Every run's times, then per gesture the medians and 95th percentiles of
    both programs, their ratio and whether it holds the goal."""
    width = len(prefix) + 10
    print(f"\n{title}")
    for gesture in editor_ms:
        print(f"  {gesture:<10} leveleditor              {', '.join(f'{t:.2f}' for t in editor_ms[gesture])} ms")
        print(f"  {'':<10} leveleditor_plaincanvas  {', '.join(f'{t:.2f}' for t in plain_ms[gesture])} ms")
    print(f"\n{'figure':<{width}} {'ours':>9} {'p95':>9} {'floor':>9} {'p95':>9} {'ratio':>7} {'goal':>8}"
          f"   {'p95 ratio':>9}")
    for gesture in editor_ms:
        ours, floor = statistics.median(editor_ms[gesture]), statistics.median(plain_ms[gesture])
        ours95, floor95 = percentile95(editor_ms[gesture]), percentile95(plain_ms[gesture])
        ratio = ours / floor
        verdict = "held" if ratio <= GOAL_RATIO else "MISSED"
        print(f"{prefix + gesture:<{width}} {ours:6.2f} ms {ours95:6.2f} ms {floor:6.2f} ms {floor95:6.2f} ms "
              f"{ratio:6.3f}x  <={GOAL_RATIO:.2f}x {verdict:<6}   {ours95 / floor95:8.3f}x")
