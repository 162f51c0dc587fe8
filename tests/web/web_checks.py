"""What the curl checks of the web interface share: one request through curl, read back as
status line, headers and body, and a list of failed checks that each script reports."""

import subprocess

failures = []

# What a browser sends with a click inside the interface; without it a command link (test
# now, activate, delete ...) only shows the confirmation page.
SAME_ORIGIN = ["-H", "Sec-Fetch-Site: same-origin"]


def curl(*args):
    """Status line, headers (name lower-cased -> value) and body of one curl request."""
    result = subprocess.run(["curl", "-sS", "-i", "--max-time", "15", *args],
                            capture_output=True, check=True)
    raw = result.stdout.decode("utf-8", "replace")
    head, _, body = raw.partition("\r\n\r\n")
    lines = head.split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(": ")
        headers[name.lower()] = value
    return lines[0], headers, body


def check(condition, text):
    """Records and prints a failed check; the script goes on with the next one."""
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def check_clean(browser, what):
    """Fails the run for each console error or failed request since the last look."""
    from login_browser import problems
    for problem in problems(browser.collect(), None):
        check(False, what + ": " + problem)


def document_status(events):
    """The status of the last main-document response among the browser's events."""
    status = None
    for event in events:
        params = event.get("params", {})
        if event.get("method") == "Network.responseReceived" and params.get("type") == "Document":
            status = params["response"]["status"]
    return status
