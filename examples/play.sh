#!/bin/sh
# Plays a whole game of bulls and cows against the game, through two pipes.
#
#   sh examples/play.sh [path/to/bulls-and-cows]
#
# The game is started in a session of its own, with no controlling terminal,
# so that it plays on its standard streams only and does not wait for a key
# at the end. The game's output (code page 866, CR LF) is shown in UTF-8 as
# it arrives. Each guess is chosen by elimination: of the 4,536 codes of four
# different digits, not starting with 0, it keeps those that would have given
# every reply so far, and guesses the first of them. The script ends with the
# game's exit status, or with 1 when the game does not play as expected.
#
# It needs python3 (Debian's package python3).
game=${1:-$(dirname "$0")/../build/bulls-and-cows}
if ! command -v python3 >/dev/null 2>&1; then
  echo "play.sh: needs python3 (package python3)" >&2
  exit 1
fi
exec python3 - "$game" <<'PYTHON'
import itertools
import os
import re
import select
import subprocess
import sys

CODEPAGE = "cp866"
PROMPT = b"? "
SCORE = re.compile(re.escape("Быки:".encode(CODEPAGE)) + rb" *(\d+) +"
                   + re.escape("Коровы:".encode(CODEPAGE)) + rb" *(\d+)")
RESULT = re.compile(re.escape("Вы угадали за".encode(CODEPAGE)) + rb" *(\d+) ")
REFUSED = "Повторите ввод".encode(CODEPAGE)
SECONDS = 10  # the longest the game may take to answer


class GameError(Exception):
    pass


def all_codes():
    return ["".join(p) for p in itertools.permutations("0123456789", 4) if p[0] != "0"]


def score(secret, guess):
    bulls = sum(s == g for s, g in zip(secret, guess))
    cows = sum(d in guess for d in secret) - bulls
    return bulls, cows


def read_reply(stream, done):
    """Reads the game's output until done(reply) holds; shows it as it comes."""
    reply = b""
    while not done(reply):
        ready, _, _ = select.select([stream], [], [], SECONDS)
        if not ready:
            raise GameError("the game did not answer")
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            raise GameError("the game ended its output early")
        reply += chunk
        sys.stdout.write(chunk.decode(CODEPAGE).replace("\r\n", "\n").replace("\r", ""))
        sys.stdout.flush()
    return reply


def prompt_or_result(reply):
    return reply.endswith(PROMPT) or (RESULT.search(reply) and reply.endswith(b"\r\n"))


def play(game):
    candidates = all_codes()
    guesses = 0
    read_reply(game.stdout, lambda reply: reply.endswith(PROMPT))
    while True:
        if not candidates:
            raise GameError("no code fits the replies")
        guess = candidates[0]
        guesses += 1
        game.stdin.write(guess.encode(CODEPAGE) + b"\r\n")
        game.stdin.flush()
        reply = read_reply(game.stdout, prompt_or_result)
        won = RESULT.search(reply)
        if won:
            if int(won.group(1)) != guesses:
                raise GameError(f"the game counted {won.group(1)} guesses, not {guesses}")
            return guess, guesses
        scored = SCORE.search(reply)
        if REFUSED in reply or not scored:
            raise GameError(f"no score for the guess {guess}")
        reply_score = (int(scored.group(1)), int(scored.group(2)))
        candidates = [c for c in candidates if score(c, guess) == reply_score]


def main():
    try:
        game = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                start_new_session=True)
    except OSError as error:
        print(f"play.sh: cannot start {sys.argv[1]}: {error.strerror}", file=sys.stderr)
        return 1
    try:
        secret, guesses = play(game)
    except GameError as error:
        game.kill()
        game.wait()
        print(f"play.sh: {error}", file=sys.stderr)
        return 1
    status = game.wait()
    print(f"play.sh: found {secret} in {guesses} guesses; the game ended with status {status}",
          file=sys.stderr)
    return status


sys.exit(main())
PYTHON
