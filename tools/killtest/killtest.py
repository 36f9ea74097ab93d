#!/usr/bin/env python3
"""Kill test: the saves must survive the process being killed at any moment.

Plays a few matches into a fresh data folder (uninterrupted), then, over and over,
starts the game headless on that folder with a new seed, kills it with SIGKILL after
a random delay and looks at what is left on disk:

  - the store is still where it was: no prefs.sqlite3.corrupt-* beside it;
  - the store passes `PRAGMA integrity_check`;
  - the profile under "user.dat" parses, with its eight members, and no
    "user.dat.unreadable" was kept;
  - coins and level are at least those of the last match line the killed run
    printed (a line is only printed once its checkpoint is on disk), and at least
    those found at the previous check: progress never goes backwards;
  - the next run, started on what the kill left, logs no error, does not start a
    fresh profile, and prints no coins or level below what the store held.

A last uninterrupted match then shows the game still plays on the folder.

The autopilot's one way of spending coins, an outfit bought in the shop, is in its
log ("autopilot: buys an outfit for N coins"): the coin checks allow a run exactly what
it spent that way, and any other drop in coins is lost progress.

The delays come from --seed, so a round repeats the same schedule; where in the
game each kill lands still depends on the machine's speed. Every problem is
reported with its kill number, the game's seed and the kill time, and the work
folder (a temporary one unless --work-dir is given) is kept on failure.

Exit status: 0 when every check passed, 1 when one failed, 2 on bad arguments.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

STORE = "prefs.sqlite3"
PROFILE_KEY = "user.dat"
UNREADABLE_KEY = "user.dat.unreadable"
KIND_STRING = 2
READONLY_ROLLBACK = 776  # SQLITE_READONLY_ROLLBACK: a hot journal a read-only connection cannot replay
PROFILE_MEMBERS = [
    ("vip", bool), ("firstOpen", bool), ("rateShowed", bool), ("coins", int),
    ("gem", int), ("level", int), ("keyAmount", int), ("playerName", str),
]
MATCH_LINE = re.compile(
    r"^match (\d+): arena=(\S*) result=(won|lost|timeout) seconds=(\S+) "
    r"knockouts=(\d+) coins=(-?\d+) level=(-?\d+)$")
SPENT_LINE = re.compile(r"^\[info\] autopilot: buys an outfit for (\d+) coins$")

# Start-up (process start to the home screen) takes well under 0.1 s headless and a
# match about a second, so a quarter of the kills go before 0.5 s and the rest are
# spread over the next few matches: start-up, mid-match and result screens all get hit.
EARLY_SHARE = 0.25
EARLY_END = 0.5


def log(msg):
    print(f"killtest: {msg}", flush=True)


class Run:
    """One start of the game: its seed, when it was killed and what it printed."""

    def __init__(self, number, seed, delay, out, err):
        self.number = number  # 0 is the preparing run, -1 the final one
        self.seed = seed
        self.delay = delay  # None when it ran to its end
        self.out = out
        self.err = err
        self.rc = None
        self.lines = []  # (text, coins, level), complete lines only
        self.bad_lines = []
        self.spent = 0  # coins the autopilot said it spent in the shop

    def name(self):
        if self.number == 0:
            return f"preparing run (game seed {self.seed})"
        if self.number < 0:
            return f"final run (game seed {self.seed})"
        return f"kill {self.number} (game seed {self.seed}, killed at {self.delay:.3f} s)"

    def read_output(self):
        text = self.out.read_text(errors="replace")
        # A line cut off by the kill promises nothing: only whole lines count.
        for line in text.split("\n")[:-1]:
            m = MATCH_LINE.match(line)
            if m:
                self.lines.append((line, int(m.group(6)), int(m.group(7))))
            else:
                self.bad_lines.append(line)
        if self.err.exists():
            for line in self.err.read_text(errors="replace").splitlines():
                m = SPENT_LINE.search(line)
                if m:
                    self.spent += int(m.group(1))

    def last_line(self):
        return self.lines[-1] if self.lines else None


class Floor:
    """The least coins and level the store may hold now, and who said so."""

    def __init__(self):
        self.coins = None
        self.level = None
        self.coins_from = ""
        self.level_from = ""

    def raise_to(self, coins, level, source):
        if self.coins is None or coins > self.coins:
            self.coins, self.coins_from = coins, source
        if self.level is None or level > self.level:
            self.level, self.level_from = level, source

    def reset(self, coins, level, source):
        self.coins = self.level = None
        self.raise_to(coins, level, source)


def start_game(game, seed, matches, data, out_path, err_path):
    cmd = [str(game), "--headless", "--matches", str(matches), "--seed", str(seed),
           "--data-dir", str(data)]
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        return subprocess.Popen(cmd, stdout=out, stderr=err, stdin=subprocess.DEVNULL)


def read_store(data, scratch):
    """Returns (rows, hot_journal, problems); rows maps key -> (kind, value)."""
    problems = []
    store = data / STORE
    if not store.exists():
        return None, False, [f"{store} is missing"]
    hot = False
    try:
        db = sqlite3.connect(store.resolve().as_uri() + "?mode=ro", uri=True)
        try:
            result = db.execute("PRAGMA integrity_check").fetchall()
        except sqlite3.OperationalError as e:
            db.close()
            code = getattr(e, "sqlite_errorcode", None)  # Python 3.11 and later
            journal = Path(str(store) + "-journal")
            if code != READONLY_ROLLBACK and not (code is None and journal.exists()):
                raise
            # The kill left a transaction half written. The game rolls its journal back
            # when it next opens the store; look at a copy after that same roll-back and
            # leave the real one for the game to recover.
            hot = True
            db = open_rolled_back_copy(store, scratch)
            result = db.execute("PRAGMA integrity_check").fetchall()
        if [r[0] for r in result] != ["ok"]:
            said = "; ".join(str(r[0]) for r in result).replace("\n", " ")
            problems.append(f"integrity_check says: {said:.400}")
        rows = {k: (kind, v) for k, kind, v in db.execute("SELECT key, kind, value FROM prefs")}
        db.close()
    except sqlite3.Error as e:
        problems.append(f"cannot read {store}: {e}")
        return None, hot, problems
    return rows, hot, problems


def open_rolled_back_copy(store, scratch):
    if scratch.exists():
        shutil.rmtree(scratch)
    scratch.mkdir(parents=True)
    copy = scratch / STORE
    shutil.copy2(store, copy)
    journal = Path(str(store) + "-journal")
    if journal.exists():
        shutil.copy2(journal, Path(str(copy) + "-journal"))
    return sqlite3.connect(str(copy))


def parse_profile(rows):
    """Returns (profile dict or None, problems)."""
    problems = []
    if UNREADABLE_KEY in rows:
        problems.append(f'the store keeps "{UNREADABLE_KEY}": {rows[UNREADABLE_KEY][1]!r:.200}')
    if PROFILE_KEY not in rows:
        problems.append(f'the store has no "{PROFILE_KEY}"')
        return None, problems
    kind, value = rows[PROFILE_KEY]
    if kind != KIND_STRING or not isinstance(value, str):
        problems.append(f'"{PROFILE_KEY}" is not a string row: kind={kind} value={value!r:.200}')
        return None, problems

    def unique(pairs):
        keys = [k for k, _ in pairs]
        if len(set(keys)) != len(keys):
            raise ValueError("a member appears twice")
        return pairs

    try:
        pairs = json.loads(value, object_pairs_hook=unique)
    except ValueError as e:
        problems.append(f'"{PROFILE_KEY}" does not parse ({e}): {value!r:.200}')
        return None, problems
    if not isinstance(pairs, list):
        problems.append(f'"{PROFILE_KEY}" is not a JSON object: {value!r:.200}')
        return None, problems
    names = [k for k, _ in pairs]
    if names != [n for n, _ in PROFILE_MEMBERS]:
        problems.append(f'"{PROFILE_KEY}" has members {names}, not {[n for n, _ in PROFILE_MEMBERS]}: {value!r:.200}')
    profile = dict(pairs)
    for member, kind in PROFILE_MEMBERS:
        v = profile.get(member)
        # JSON true is not a number here, and a number is not a flag.
        if not isinstance(v, kind) or (kind is int and isinstance(v, bool)):
            problems.append(f'"{PROFILE_KEY}" member {member} is {v!r}, not {kind.__name__}: {value!r:.200}')
    if problems:
        return None, problems
    return profile, problems


def check_folder(data, scratch):
    """The store after a run: returns (coins, level, hot_journal, problems)."""
    problems = []
    aside = sorted(p.name for p in data.glob(STORE + ".corrupt-*"))
    if aside:
        problems.append("the store was moved aside: " + ", ".join(aside))
    rows, hot, store_problems = read_store(data, scratch)
    problems += store_problems
    if rows is None:
        return None, None, hot, problems
    profile, profile_problems = parse_profile(rows)
    problems += profile_problems
    if profile is None:
        return None, None, hot, problems
    return profile["coins"], profile["level"], hot, problems


def check_log(run, on_profile):
    """What the game said while starting on the folder the last run left."""
    problems = []
    for line in run.err.read_text(errors="replace").splitlines():
        if line.startswith("[error] "):
            problems.append(f"the game logged: {line}")
        elif line.startswith("[warning] Prefs:"):
            problems.append(f"the store complained: {line}")
        elif on_profile and line == "[warning] Init game data!":
            problems.append("the game started a fresh profile although one was saved")
    return problems


def check_lines(run, start_coins, start_level):
    problems = [f"unexpected line on standard output: {line!r:.200}" for line in run.bad_lines]
    for text, coins, level in run.lines:
        if coins < start_coins - run.spent or level < start_level:
            problems.append(f'the game printed "{text}" though the store held coins={start_coins} '
                            f"level={start_level} when it started")
            break
    return problems


def check_progress(coins, level, run, floor):
    problems = []
    last = run.last_line()
    if last is not None:
        text, line_coins, line_level = last
        if coins < line_coins - run.spent:
            problems.append(f'coins went back: the store has coins={coins} but the killed run had printed "{text}"'
                            f" (and spent {run.spent} in the shop)")
        if level < line_level:
            problems.append(f'level went back: the store has level={level} but the killed run had printed "{text}"')
    if floor.coins is not None and coins < floor.coins - run.spent and (last is None or floor.coins > last[1]):
        problems.append(f"coins went back: the store has coins={coins}, {floor.coins_from} found coins={floor.coins}"
                        f" (and the run spent {run.spent} in the shop)")
    if floor.level is not None and level < floor.level and (last is None or floor.level > last[2]):
        problems.append(f"level went back: the store has level={level}, {floor.level_from} found level={floor.level}")
    return problems


def parse_args(argv):
    p = argparse.ArgumentParser(
        prog="killtest",
        description="Kill the game with SIGKILL at random moments and check that its saves survive.")
    p.add_argument("game", type=Path, help="the knockabout executable")
    p.add_argument("--kills", type=int, default=50, help="number of kills (default 50)")
    p.add_argument("--seed", type=int, default=None,
                   help="seed of the kill schedule and the games' seeds (default: from the clock, printed)")
    p.add_argument("--work-dir", type=Path, default=None,
                   help="folder for the data folder and the runs' output; must be empty or absent, "
                        "always kept (default: a temporary folder, removed unless a check fails)")
    p.add_argument("--matches", type=int, default=50,
                   help="--matches of the killed runs: more than can finish before the kill (default 50)")
    p.add_argument("--min-delay", type=float, default=0.05, help="earliest kill, seconds (default 0.05)")
    p.add_argument("--max-delay", type=float, default=4.0, help="latest kill, seconds (default 4.0)")
    p.add_argument("--keep-going", action="store_true",
                   help="after a failed check, note it and go on from what the store holds")
    args = p.parse_args(argv)
    if args.kills < 0 or args.matches < 1:
        p.error("--kills must be >= 0 and --matches >= 1")
    if not 0 < args.min_delay <= args.max_delay:
        p.error("need 0 < --min-delay <= --max-delay")
    if not os.access(args.game, os.X_OK):
        p.error(f"{args.game} is not an executable")
    if args.work_dir is not None and args.work_dir.exists() and any(args.work_dir.iterdir()):
        p.error(f"{args.work_dir} is not empty")
    return args


def pick_delay(rng, lo, hi):
    early_end = min(max(EARLY_END, lo), hi)
    if rng.random() < EARLY_SHARE:
        return rng.uniform(lo, early_end)
    return rng.uniform(early_end, hi)


def play_through(game, run, matches, data, timeout):
    proc = start_game(game, run.seed, matches, data, run.out, run.err)
    try:
        run.rc = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        run.rc = None
    run.read_output()
    problems = []
    if run.rc != 0:
        problems.append(f"the game did not finish its {matches} matches within {timeout} s" if run.rc is None
                        else f"the game exited with status {run.rc}")
    if len(run.lines) != matches:
        problems.append(f"the game printed {len(run.lines)} match lines, not {matches}")
    return problems


def main(argv):
    args = parse_args(argv)
    game = args.game.resolve()
    seed = args.seed if args.seed is not None else int(time.time() * 1000) % 1_000_000_000
    rng = random.Random(seed)
    if args.work_dir is None:
        work = Path(tempfile.mkdtemp(prefix="killtest-"))
        remove_on_success = True
    else:
        work = args.work_dir.resolve()
        work.mkdir(parents=True, exist_ok=True)
        remove_on_success = False
    data, runs, scratch = work / "data", work / "runs", work / "scratch"
    runs.mkdir()

    failures = []
    floor = Floor()
    lines_seen = 0
    kills_before_a_line = 0
    hot_journals = 0
    max_coins = max_level = None

    def fail(run, problems):
        for problem in problems:
            failures.append(f"{run.name()}: {problem}")
            log(f"FAIL {run.name()}: {problem}")
        log(f"  its output: {run.out}, its log: {run.err}")
        if not args.keep_going:
            return True
        # The folder as it was at the failure, for a look afterwards.
        shutil.copytree(data, work / "failed" / f"data-after-{run.out.stem}", dirs_exist_ok=True)
        return False

    def finish():
        where = f"; work folder kept: {work}" if failures or not remove_on_success else ""
        if failures:
            count = f"{len(failures)} problem" + ("s" if len(failures) > 1 else "")
            log(f"FAILED ({count}) with --seed {seed}{where}")
            return 1
        log(f"ok: {args.kills} kills ({kills_before_a_line} before any match line, {hot_journals} "
            f"with a half-written transaction), {lines_seen} match lines seen, max coins {max_coins} "
            f"(level {max_level}), seed {seed}{where}")
        if remove_on_success:
            shutil.rmtree(work, ignore_errors=True)
        return 0

    # A played profile to start from.
    prep = Run(0, rng.randrange(1, 2**31), None, runs / "prepare.out", runs / "prepare.err")
    problems = play_through(game, prep, 3, data, timeout=600)
    problems += check_log(prep, on_profile=False)
    coins, level, _, folder_problems = check_folder(data, scratch)
    problems += folder_problems
    if coins is not None:
        problems += check_progress(coins, level, prep, floor)
    if problems:
        fail(prep, problems)
        return finish()
    floor.raise_to(coins, level, "the preparing run")
    max_coins, max_level = coins, level

    for number in range(1, args.kills + 1):
        run = Run(number, rng.randrange(1, 2**31), pick_delay(rng, args.min_delay, args.max_delay),
                  runs / f"{number:04d}.out", runs / f"{number:04d}.err")
        started = time.monotonic()
        proc = start_game(game, run.seed, args.matches, data, run.out, run.err)
        time.sleep(max(0.0, run.delay - (time.monotonic() - started)))
        problems = []
        early_rc = proc.poll()
        if early_rc is not None:
            problems.append(f"the game exited by itself with status {early_rc} before the kill")
        else:
            proc.send_signal(signal.SIGKILL)
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            problems.append("the game did not die within 60 s of SIGKILL")
            fail(run, problems)
            return finish()
        run.read_output()
        lines_seen += len(run.lines)
        if not run.lines:
            kills_before_a_line += 1

        problems += check_log(run, on_profile=True)
        problems += check_lines(run, floor.coins, floor.level)
        coins, level, hot, folder_problems = check_folder(data, scratch)
        hot_journals += hot
        problems += folder_problems
        if coins is not None:
            problems += check_progress(coins, level, run, floor)
        if problems:
            if fail(run, problems):
                return finish()
            if coins is None:
                log("cannot go on without a readable profile")
                return finish()
        # What passed is the new floor: lower than the last one only by what was spent.
        floor.reset(coins, level, f"the check after kill {number}")
        max_coins, max_level = max(max_coins, coins), max(max_level, level)
        if number % 100 == 0 and number < args.kills:
            log(f"{number}/{args.kills} kills, {len(failures)} problems, {lines_seen} match lines, "
                f"coins {coins} level {level}")

    # The game still plays on whatever the last kill left.
    final = Run(-1, rng.randrange(1, 2**31), None, runs / "final.out", runs / "final.err")
    start_coins, start_level = floor.coins, floor.level
    problems = play_through(game, final, 1, data, timeout=300)
    problems += check_log(final, on_profile=True)
    problems += check_lines(final, start_coins, start_level)
    coins, level, _, folder_problems = check_folder(data, scratch)
    problems += folder_problems
    if coins is not None:
        problems += check_progress(coins, level, final, floor)
        max_coins, max_level = max(max_coins, coins), max(max_level, level)
    lines_seen += len(final.lines)
    if problems:
        fail(final, problems)
    return finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
