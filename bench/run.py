"""Whole-process benchmarks of the game, each beside its floor in one run.

Prints a table of measurements, the ratio to the floor where there is one,
and the goal."""
import os
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1]
GAME = os.path.join(BUILD, "bulls-and-cows")
FLOOR = os.path.join(BUILD, "bench", "stream_floor")

OPENING = ("***************************** Быки и коровы *********************************\r\n"
           "\r\n"
           "Отгадайте строку из 4 символов: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9\r\n").encode("cp866")
REFUSAL = "Повторите ввод\r\n".encode("cp866")
GIVE_UP = "Вы сдаётесь\r\n".encode("cp866")

rows = []


def run(command, data):
    """Runs a command on the input bytes; gives the seconds and the output."""
    with tempfile.TemporaryFile() as source:
        source.write(data)
        source.seek(0)
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=source, stdout=subprocess.PIPE,
                                 start_new_session=True)
        output, _ = child.communicate()
        seconds = time.perf_counter() - start
    return seconds, output


def peak_rss(command, data):
    """Peak resident memory of one run, in KiB, as /usr/bin/time reports it
    (a child forked from this interpreter would count the interpreter too)."""
    with tempfile.TemporaryFile() as source:
        source.write(data)
        source.seek(0)
        report = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=source,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        return int(report.stderr.split()[-1])


def refused_guesses(count):
    return b"123\r\n" * count + b"0\r\n"


def best_of(times, command, data):
    best = None
    output = b""
    for _ in range(times):
        seconds, output = run(command, data)
        best = seconds if best is None else min(best, seconds)
    return best, output


def stream_throughput():
    lines = 200_000
    data = refused_guesses(lines)
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, content in (("opening", OPENING), ("refusal", REFUSAL), ("give_up", GIVE_UP)):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(content)
            paths.append(path)
        game_time, game_out = best_of(3, [GAME], data)
        floor_time, floor_out = best_of(3, [FLOOR] + paths, data)
    same = "same bytes" if game_out == floor_out else "OUTPUT DIFFERS"
    rows.append(("stream: 200,000 refused lines", f"{lines / game_time:,.0f} lines/s",
                 f"{game_time / floor_time:.2f} x floor ({same})", "<= 1.5 x floor"))


def stream_memory():
    small = peak_rss([GAME], refused_guesses(20_000))
    large = peak_rss([GAME], refused_guesses(200_000))
    rows.append(("peak memory, 20,000 / 200,000 lines", f"{small} / {large} KiB",
                 f"{large / small:.2f} x", "flat (about 1 x)"))


def main():
    stream_throughput()
    stream_memory()
    width = [max(len(r[i]) for r in rows + [("what", "measured", "ratio", "goal")])
             for i in range(4)]
    for r in [("what", "measured", "ratio", "goal")] + rows:
        print("  ".join(cell.ljust(width[i]) for i, cell in enumerate(r)))


main()
