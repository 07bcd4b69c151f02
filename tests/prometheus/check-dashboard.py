#!/usr/bin/env python3
"""Checks the shipped Grafana dashboard against the program and the rules.

  check-dashboard.py <dashboard.json> <vexmar-rules.yml> <vexmar-cli> <work dir>

Every query of the dashboard (panel targets and variables) must parse as PromQL, which
promtool tells by loading each as a recording rule, and may name only the metrics a probe
serves, taken from a real /metrics page of vexmar-cli pinging 127.0.0.1, and the series the
rules record; its label names must be ones those series carry. Exit 77 when this machine
does not let vexmar-cli send ICMP.
"""
import json
import os
import re
import signal
import subprocess
import sys
import time
import urllib.request

dashboard_path, rules_path, cli, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
faults = []


def queries(dashboard):
    """(where, PromQL text) of every panel target, rows' panels included, and every query
    variable's label_values() argument."""
    def panels(items):
        for panel in items:
            yield panel
            yield from panels(panel.get("panels", []))

    for panel in panels(dashboard["panels"]):
        if panel["type"] != "row" and not panel.get("targets"):
            faults.append(f"panel '{panel['title']}' has no query")
        for target in panel.get("targets", []):
            yield f"panel '{panel['title']}' {target['refId']}", target["expr"]
    for variable in dashboard["templating"]["list"]:
        if variable["type"] != "query":
            continue
        query = variable["query"]["query"]
        match = re.fullmatch(r"label_values\((.+),\s*(\w+)\)", query)
        if not match:
            faults.append(f"variable {variable['name']}: not label_values(series, label)")
            continue
        yield f"variable {variable['name']}", match.group(1)


def plain(expr):
    """The query with Grafana's variables put in as values Prometheus takes."""
    expr = re.sub(r"\$\{?__(rate_)?interval\}?", "5m", expr)
    return re.sub(r"\$\{?\w+\}?", ".+", expr)


def served_page():
    listing = os.path.join(work, "loopback.IP")
    with open(listing, "w", encoding="utf-8") as f:
        f.write("loopback = 127.0.0.1 ; this machine\n")
    cli_run = subprocess.Popen(
        [cli, "ping", "--quiet", "--wait", "5", "--timeout", "500", "--metrics-listen",
         "127.0.0.1:0", "--probe", "check", listing],
        stderr=subprocess.PIPE, text=True)
    try:
        line = cli_run.stderr.readline()
        match = re.search(r"http://\S+/metrics", line)
        if not match:
            cli_run.wait(10)
            if cli_run.returncode == 3:
                print("skipped: this machine does not let vexmar-cli send ICMP:", line)
                sys.exit(77)
            sys.exit(f"vexmar-cli served no metrics: {line}")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with urllib.request.urlopen(match.group(0), timeout=5) as answer:
                page = answer.read().decode()
            # After the first pass, every family is on the page.
            if "vexmar_pass_duration_seconds{" in page:
                return page
            time.sleep(0.2)
        sys.exit("vexmar-cli's page never showed a whole pass")
    finally:
        cli_run.send_signal(signal.SIGTERM)
        cli_run.wait(10)


page = served_page()
served = set()
labels = {"le", "quantile", "job", "instance"}
for line in page.splitlines():
    if line and not line.startswith("#"):
        match = re.match(r"([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{(.*)\})? ", line)
        served.add(match.group(1))
        labels.update(re.findall(r'(\w+)="', match.group(2) or ""))
with open(rules_path, encoding="utf-8") as f:
    recorded = set(re.findall(r"^\s*- record: (\S+)", f.read(), re.M))
known = served | recorded

with open(dashboard_path, encoding="utf-8") as f:
    dashboard = json.load(f)
checked = []
for where, expr in queries(dashboard):
    expr = plain(expr)
    checked.append((where, expr))
    names = re.findall(r"\b(vexmar[a-z0-9_:]*)", expr)
    if not names:
        faults.append(f"{where}: names no vexmar series: {expr}")
    faults.extend(f"{where}: {name} is neither served nor recorded" for name in names
                  if name not in known)
    used = set(re.findall(r"[{,]\s*(\w+)\s*(?:=~|!~|!=|=)", expr))
    for grouping in re.findall(r"\b(?:by|without|on|ignoring)\s*\(([^)]*)\)", expr):
        used.update(label.strip() for label in grouping.split(",") if label.strip())
    faults.extend(f"{where}: label {label} is on no vexmar series" for label in used - labels)

# One recording rule per query: promtool check rules parses them all and names the bad one.
rules = os.path.join(work, "dashboard-queries.yml")
with open(rules, "w", encoding="utf-8") as f:
    f.write("groups:\n  - name: dashboard\n    rules:\n")
    for index, (where, expr) in enumerate(checked):
        f.write(f"      # {where}\n      - record: dashboard:query:{index}\n"
                f"        expr: {json.dumps(expr)}\n")
check = subprocess.run(["promtool", "check", "rules", rules], capture_output=True, text=True)
if check.returncode != 0:
    faults.append(f"promtool check rules {rules}:\n{check.stdout}{check.stderr}")

print(f"{len(checked)} queries checked against {len(served)} served and "
      f"{len(recorded)} recorded series")
for fault in faults:
    print("FAULT:", fault)
sys.exit(1 if faults else 0)
