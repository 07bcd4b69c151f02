#!/usr/bin/env python3
"""Helpers of the fleet lab test, standard library only.

  fleet.py receiver PORT FILE      takes Alertmanager's webhook posts on 127.0.0.1:PORT and
                                   appends each body, verbatim, as one line of FILE
  fleet.py scale IN OUT DIVISOR    writes the rules file IN with every duration (for:, group
                                   intervals, range selectors) divided by DIVISOR, in seconds
  fleet.py query PORT EXPR         prints the values of an instant query, one per line
  fleet.py notes FILE              prints each notification of FILE as one summary line:
                                   status alertname [label=value ...] per alert
"""
import http.server
import json
import re
import sys
import urllib.parse
import urllib.request

UNITS = {"ms": 0.001, "s": 1, "m": 60, "h": 3600, "d": 86400, "w": 604800, "y": 31536000}
DURATION = r"(\d+)(ms|s|m|h|d|w|y)"


def seconds(text):
    return sum(int(n) * UNITS[u] for n, u in re.findall(DURATION, text))


def scale(source, target, divisor):
    with open(source, encoding="utf-8") as f:
        text = f.read()

    def shorter(match):
        value = max(1, round(seconds(match.group(2)) / divisor))
        return f"{match.group(1)}{value}s{match.group(3)}"

    text = re.sub(r"(\bfor: |\binterval: )((?:\d+(?:ms|s|m|h|d|w|y))+)(\s)", shorter, text)
    text = re.sub(r"(\[)((?:\d+(?:ms|s|m|h|d|w|y))+)(\])", shorter, text)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


def receiver(port, path):
    class Hook(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            with open(path, "ab") as f:
                f.write(body.rstrip(b"\n") + b"\n")
            self.send_response(200)
            self.end_headers()

        def log_message(self, *args):
            pass

    http.server.HTTPServer(("127.0.0.1", port), Hook).serve_forever()


def query(port, expr):
    url = f"http://127.0.0.1:{port}/api/v1/query?" + urllib.parse.urlencode({"query": expr})
    try:
        with urllib.request.urlopen(url, timeout=5) as answer:
            result = json.load(answer)["data"]["result"]
    except OSError:
        return
    for one in result:
        print(one["value"][1])


def notes(path):
    try:
        with open(path, encoding="utf-8") as f:
            lines = [line for line in f if line.strip()]
    except FileNotFoundError:
        return
    for line in lines:
        note = json.loads(line)
        for alert in note["alerts"]:
            labels = alert["labels"]
            shown = " ".join(f"{k}={labels[k]}" for k in ("probe", "name") if k in labels)
            print(alert["status"], labels["alertname"], shown, f"alerts={len(note['alerts'])}")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "receiver":
        receiver(int(sys.argv[2]), sys.argv[3])
    elif command == "scale":
        scale(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    elif command == "query":
        query(int(sys.argv[2]), sys.argv[3])
    elif command == "notes":
        notes(sys.argv[2])
    else:
        sys.exit(f"unknown command {command}")
