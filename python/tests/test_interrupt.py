"""Ctrl-C during covsolve.solve: on the main thread SIGINT stops the search,
which returns status "interrupted" with its best cover, and Python's own
handling of SIGINT is back afterwards; an ignored SIGINT stays ignored; a
solve on another thread leaves SIGINT to the main thread."""

import os
import signal
import subprocess
import threading

import pytest

import covsolve

# A safety net: a search that Ctrl-C failed to stop ends here, with a
# status that fails the test, rather than hanging it.
SAFETY_SECONDS = 120


@pytest.fixture(scope="module")
def slow(tmp_path_factory):
    """400 rows, 4000 columns, 2% dense: a first cover within milliseconds,
    a search of far more than a minute."""
    path = tmp_path_factory.mktemp("slow") / "slow.txt"
    with open(path, "w") as file:
        subprocess.run([os.environ["SHAPE_INSTANCE_BINARY"], "400", "4000", "2", "1"], stdout=file,
                       check=True)
    return covsolve.read(path)


def test_sigint_from_another_thread_stops_the_search_with_its_best_cover(slow):
    # The timer thread can only send the signal if the search left the GIL.
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        result = covsolve.solve(slow, time_limit=SAFETY_SECONDS)
    finally:
        timer.cancel()
        timer.join()
    assert result.status == "interrupted"
    assert covsolve.check_cover(slow, result.columns) == result.cost
    assert result.bound <= result.cost
    # Python's handler is back: SIGINT raises KeyboardInterrupt again.
    with pytest.raises(KeyboardInterrupt):
        signal.raise_signal(signal.SIGINT)


def raise_sigint_once():
    """An on_cover callback that sends SIGINT to its own thread the first
    time it is called."""
    raised = []

    def on_cover(cost, columns):
        if not raised:
            raised.append(cost)
            signal.raise_signal(signal.SIGINT)

    return on_cover


@pytest.mark.parametrize("handler, status", [
    (signal.default_int_handler, "interrupted"),
    (signal.SIG_IGN, "node limit"),
])
def test_sigint_stops_a_main_thread_solve_unless_ignored(slow, handler, status):
    previous = signal.signal(signal.SIGINT, handler)
    try:
        result = covsolve.solve(slow, node_limit=20, on_cover=raise_sigint_once())
    finally:
        signal.signal(signal.SIGINT, previous)
    assert result.status == status
    assert covsolve.check_cover(slow, result.columns) == result.cost


def test_a_solve_on_another_thread_leaves_sigint_to_the_main_thread(slow):
    results = []
    worker = threading.Thread(target=lambda: results.append(
        covsolve.solve(slow, node_limit=20, on_cover=raise_sigint_once())))
    with pytest.raises(KeyboardInterrupt):
        worker.start()
        worker.join()
        # The main thread raises at its next look for signals.
        for _ in range(10**6):
            pass
    worker.join()
    assert [result.status for result in results] == ["node limit"]
