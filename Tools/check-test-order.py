#!/usr/bin/env python3
"""Runs every GoogleTest program of a build shuffled and every one of its tests alone.

A test that passes only after another test (set-up it does not do itself) or fails after one
(state another test leaves behind) shows up here: each program runs whole with --gtest_shuffle
under each seed, and each test runs alone in a process of its own. The programs, their working
folders and environments are CTest's (the entry named after the program); the tests are those
--gtest_list_tests names, disabled ones left out. At most --jobs processes run at once, and each
is bounded in time.

  Tools/check-test-order.py                              # build/default, seeds 1 2 3, every test alone
  Tools/check-test-order.py --seeds 7 --no-alone         # one shuffled pass
  Tools/check-test-order.py --random-seed --no-alone     # one shuffled pass under a fresh seed
  Tools/check-test-order.py -R 'orvex_shaders_tests' --no-shuffle

Each failure is printed with the command that repeats it; the exit status is 1 when any failed.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
import time

FAILED_LINE = re.compile(r"^\[  FAILED  \] (\S+)", re.MULTILINE)


def test_programs(build, pattern):
    """The CTest entries that run a test program as it is, named after the program."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True)
    programs = []
    for test in json.loads(listing.stdout)["tests"]:
        command = test.get("command") or []
        if not command or os.path.basename(command[0]) != test["name"] or not test["name"].endswith("_tests"):
            continue
        if pattern and not re.search(pattern, test["name"]):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        environment = dict(os.environ)
        for setting in properties.get("ENVIRONMENT", []):
            name, _, value = setting.partition("=")
            environment[name] = value
        programs.append({
            "name": test["name"],
            "command": command,
            "folder": properties.get("WORKING_DIRECTORY", build),
            "environment": environment,
        })
    return programs


def list_tests(program):
    listing = subprocess.run(program["command"][:1] + ["--gtest_list_tests"], cwd=program["folder"],
                             env=program["environment"], capture_output=True, text=True, timeout=120)
    if listing.returncode != 0:
        raise RuntimeError("%s --gtest_list_tests failed:\n%s" % (program["name"], listing.stdout + listing.stderr))
    names, suite = [], ""
    for line in listing.stdout.splitlines():
        if not line.strip():
            continue
        text = line.split("#")[0].rstrip()
        if not line.startswith(" "):
            suite = text.strip()
        elif not suite.startswith("DISABLED_") and not text.strip().startswith("DISABLED_"):
            names.append(suite + text.strip())
    return names


def run(program, arguments, timeout):
    command = program["command"] + arguments
    started = time.monotonic()
    try:
        result = subprocess.run(command, cwd=program["folder"], env=program["environment"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=timeout)
        output = result.stdout.decode("utf-8", "replace")
        status = result.returncode
    except subprocess.TimeoutExpired as expired:
        output = (expired.stdout or b"").decode("utf-8", "replace") + "\n(stopped after %d s)\n" % timeout
        status = "timeout"
    return {"program": program, "arguments": arguments, "status": status, "output": output,
            "seconds": time.monotonic() - started}


def failure_text(output, most=80):
    """The lines of each failed assertion (a few after each ": Failure"), else the output's end."""
    lines = output.splitlines()
    kept = []
    for at, line in enumerate(lines):
        if ": Failure" in line or line.startswith("[  FAILED  ]") or "(stopped after" in line:
            kept.extend(lines[at:at + 12] if ": Failure" in line else [line])
    return "\n".join((kept or lines[-40:])[:most])


def repeat_line(outcome):
    program = outcome["program"]
    settings = "".join("%s=%s " % (k, v) for k, v in program["environment"].items() if os.environ.get(k) != v)
    return "(cd %s && %s%s)" % (program["folder"], settings, " ".join(program["command"] + outcome["arguments"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/default", help="the build folder (build/default)")
    parser.add_argument("--jobs", type=int, default=6, help="processes at once (6)")
    parser.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3], help="shuffle seeds (1 2 3)")
    parser.add_argument("--random-seed", action="store_true", help="one shuffled pass under a fresh seed")
    parser.add_argument("--no-shuffle", action="store_true", help="leave out the shuffled runs")
    parser.add_argument("--no-alone", action="store_true", help="leave out the runs of each test alone")
    parser.add_argument("-R", "--programs", default="", help="only the programs whose name matches")
    parser.add_argument("--program-timeout", type=int, default=900, help="seconds for a whole program (900)")
    parser.add_argument("--test-timeout", type=int, default=300, help="seconds for a test alone (300)")
    arguments = parser.parse_args()

    seeds = [random.randint(1, 99999)] if arguments.random_seed else arguments.seeds
    programs = test_programs(arguments.build, arguments.programs)
    if not programs:
        print("no test programs in %s (build them first)" % arguments.build)
        return 1
    missing = [p["name"] for p in programs if not os.path.exists(p["command"][0])]
    if missing:
        print("not built: " + " ".join(missing))
        return 1

    jobs = []
    if not arguments.no_shuffle:
        for seed in seeds:
            for program in programs:
                jobs.append((program, ["--gtest_shuffle", "--gtest_random_seed=%d" % seed], arguments.program_timeout))
    if not arguments.no_alone:
        for program in programs:
            for name in list_tests(program):
                jobs.append((program, ["--gtest_filter=" + name], arguments.test_timeout))
    print("%d programs, %d runs (seeds %s%s), %d at once" %
          (len(programs), len(jobs), " ".join(map(str, seeds)) if not arguments.no_shuffle else "none",
           "" if arguments.no_alone else ", each test alone", arguments.jobs), flush=True)

    failures = []
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        # The whole programs first: they take longest.
        pending = [pool.submit(run, *job) for job in jobs]
        for future in concurrent.futures.as_completed(pending):
            outcome = future.result()
            done += 1
            if outcome["status"] != 0:
                failures.append(outcome)
                failed = sorted(set(FAILED_LINE.findall(outcome["output"]))) or ["(status %s)" % outcome["status"]]
                print("FAILED %s %s: %s" % (outcome["program"]["name"], " ".join(outcome["arguments"]),
                                            " ".join(failed)), flush=True)
            elif done % 500 == 0:
                print("%d of %d runs done" % (done, len(jobs)), flush=True)

    for outcome in failures:
        print("\n==== %s" % repeat_line(outcome))
        print(failure_text(outcome["output"]))
    print("\n%d of %d runs failed" % (len(failures), len(jobs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
