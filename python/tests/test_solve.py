"""covsolve.solve: its limits, its start cover, its checked arguments, its
callbacks (and a callback that raises), and two solves on two threads at
once."""

import inspect
import os
import subprocess
import threading

import pytest

import covsolve


def shape_instance(tmp_path, rows, columns, density, seed):
    """A random instance from bench/shape_instance, read back."""
    path = tmp_path / f"shape-{rows}-{columns}-{density}-{seed}.txt"
    with open(path, "w") as file:
        subprocess.run([os.environ["SHAPE_INSTANCE_BINARY"], str(rows), str(columns), str(density),
                        str(seed)], stdout=file, check=True)
    return covsolve.read(path)


@pytest.fixture
def searched(tmp_path):
    """An instance whose root does not settle it: 200 rows, 2000 columns,
    5% dense; optimum 75, found in some 90 nodes."""
    return shape_instance(tmp_path, 200, 2000, 5, 1)


def expected_gap(result):
    return 100 * (result.cost - result.bound) / max(abs(result.cost), 1)


def test_solve_shows_its_parameters_and_documents_them():
    parameters = list(inspect.signature(covsolve.solve).parameters)
    assert parameters == ["instance", "time_limit", "node_limit", "threads", "start", "on_progress",
                          "on_cover", "advanced", "memory_limit", "node_dir"]
    for word in parameters[1:] + ["Returns", "Raises", "interrupted"]:
        assert word in covsolve.solve.__doc__


@pytest.mark.parametrize("limits, status", [
    ({}, "optimal"),
    ({"node_limit": 0}, "node limit"),
    ({"node_limit": 5}, "node limit"),
    ({"time_limit": 0}, "time limit"),
    ({"time_limit": 0.0, "node_limit": None}, "time limit"),
])
def test_a_limit_stops_the_search_with_a_checked_cover_and_a_bound(searched, limits, status):
    result = covsolve.solve(searched, **limits)
    assert result.status == status
    # A time limit of 0 stops the search before it has a cover.
    if result.cost is None:
        assert status == "time limit" and result.columns == [] and result.bound is not None
        return
    assert covsolve.check_cover(searched, result.columns) == result.cost
    assert result.bound <= result.cost
    assert result.gap == expected_gap(result)
    if status == "optimal":
        assert (result.cost, result.gap) == (75, 0.0)
    assert repr(result).startswith(
        f"<covsolve.Result: {status}, cost {result.cost}, bound {result.bound}")


def test_threads_find_the_same_optimum_and_one_thread_the_same_search(searched):
    results = [covsolve.solve(searched, threads=threads) for threads in (None, 0, 1, 2, 8)]
    assert {(r.status, r.cost) for r in results} == {("optimal", 75)}
    single = [covsolve.solve(searched, threads=1) for _ in range(2)]
    assert single[0].nodes == single[1].nodes and single[0].columns == single[1].columns


def test_more_threads_than_can_be_started_search_on_those_that_can(searched):
    # The most the option table takes, 4096, asked for: the search starts
    # fewer where the system will start no more, and says how many.
    result = covsolve.solve(searched, threads=4096)
    assert (result.status, result.cost) == ("optimal", 75)
    assert 1 <= result.threads <= 4096
    assert covsolve.solve(searched, threads=3).threads == 3


@pytest.mark.parametrize("arguments, message", [
    # The option table's one form of message, after the keyword's name.
    ({"time_limit": -1}, "time_limit -1 is not a number of seconds (a decimal number, 0 or more)"),
    ({"time_limit": float("nan")}, "time_limit nan is not a number of seconds"),
    ({"time_limit": float("inf")}, "time_limit inf is not a number of seconds"),
    ({"time_limit": "10"}, "time_limit '10' is not a number of seconds"),
    ({"node_limit": -1}, "node_limit -1 is not a number of nodes (a whole number, 0 or more)"),
    ({"node_limit": 2.0}, "node_limit 2.0 is not a number of nodes"),
    ({"node_limit": 2**63}, "node_limit 9223372036854775808 is not a number of nodes"),
    ({"threads": -1}, "threads -1 is not a number of threads (a whole number from 0 to 4096)"),
    ({"threads": 1.5}, "threads 1.5 is not a number of threads"),
    ({"threads": True}, "threads True is not a number of threads"),
    ({"threads": 4097}, "threads 4097 is not a number of threads"),
    ({"threads": 2**40}, "threads 1099511627776 is not a number of threads"),
    ({"advanced": {"root_iterations": 0}},
     "root_iterations 0 is not a whole number from 1 to 10000000"),
    ({"advanced": {"son_iterations": 2.0}},
     "son_iterations 2.0 is not a whole number from 1 to 10000000"),
    ({"advanced": {"least_gain": True}}, "least_gain True is not a decimal number above 0, at most 1"),
    ({"advanced": {"whole_tolerance": 0.5}},
     "whole_tolerance 0.5 is not a decimal number from 0, below 0.5"),
    ({"advanced": {"root_iteration": 5}},
     "advanced 'root_iteration' is not an advanced setting (covsolve.OPTIONS lists them)"),
    ({"advanced": {"time_limit": 5}}, "advanced 'time_limit' is not an advanced setting"),
    ({"advanced": {3: 5}}, "advanced 3 is not an advanced setting"),
    ({"start": [0]}, "the start is not a cover: row 1 is covered by no column of the cover"),
    ({"start": []}, "the start is not a cover: row 0 is covered by no column of the cover"),
    ({"start": [0, 1, 9]},
     "the start is not a cover: column 9 is not a column of the instance (0 .. 2)"),
])
def test_bad_arguments_raise_value_error(arguments, message):
    instance = covsolve.Instance([1, 1, 1], rows=[[0, 2], [1, 2]])
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(").replace(")", r"\)")):
        covsolve.solve(instance, **arguments)


@pytest.mark.parametrize("arguments, message", [
    ({"instance": [[0]]}, "instance must be a covsolve.Instance, not list"),
    ({"on_progress": 3}, "on_progress must be callable or None, not 3"),
    ({"on_cover": "print"}, "on_cover must be callable or None, not 'print'"),
    ({"start": "01"}, "start must be a sequence of whole numbers"),
    ({"advanced": [("root_iterations", 5)]},
     "advanced must be a mapping of setting names to numbers, or None, not list"),
])
def test_arguments_of_the_wrong_type_raise_type_error(arguments, message):
    arguments = {"instance": covsolve.Instance([1], rows=[[0]]), **arguments}
    with pytest.raises(TypeError, match="^" + message):
        covsolve.solve(**arguments)


def test_any_settings_within_their_ranges_find_the_optimum(searched):
    # Whole and real numbers alike, numbers of the table's least and
    # largest ends among them; a real setting takes an int.
    fractions = pytest.importorskip("fractions")
    settings = {"root_iterations": 1, "son_iterations": 1, "min_step_factor": 1,
                "root_step_factor": fractions.Fraction(1, 2), "son_step_factor": 100,
                "reliable_trials": 0}
    result = covsolve.solve(searched, time_limit=0.5, advanced=settings)
    assert result.status == "optimal" or result.status == "time limit"
    if result.status == "optimal":
        assert result.cost == 75
    assert covsolve.solve(searched, advanced={}).cost == 75


def test_a_start_cover_is_the_first_incumbent(searched):
    covers = []
    # Every column, in reverse, as a numpy-free iterable: a poor but valid start.
    result = covsolve.solve(searched, start=reversed(range(searched.num_columns)),
                            on_cover=lambda cost, columns: covers.append(cost))
    assert (result.status, result.cost) == ("optimal", 75)
    assert covers[0] < sum(searched.costs) and covers[-1] == 75


def test_the_callbacks_follow_the_search(searched):
    progress, covers = [], []
    result = covsolve.solve(searched, on_progress=progress.append,
                            on_cover=lambda cost, columns: covers.append((cost, columns)))
    costs = [cost for cost, _ in covers]
    assert costs == sorted(costs, reverse=True) and len(set(costs)) == len(costs)
    assert covers[-1] == (result.cost, result.columns)
    for cost, columns in covers:
        assert covsolve.check_cover(searched, columns) == cost and columns == sorted(columns)
    last = progress[-1]
    assert (last.cover, last.bound, last.nodes, last.open_nodes) == (75, 75, result.nodes, 0)
    assert all(isinstance(shown, covsolve.Progress) for shown in progress)
    assert [shown.nodes for shown in progress] == sorted(shown.nodes for shown in progress)
    assert repr(last).startswith("<covsolve.Progress: ")


def test_open_nodes_on_disk_leave_the_optimum_and_the_folder_as_they_were(searched, tmp_path):
    # Room for one node in memory: the others go to files in node_dir, which
    # the search removes when it ends.
    progress = []
    result = covsolve.solve(searched, threads=1, node_dir=tmp_path, memory_limit="64G",
                            advanced={"node_memory": 1}, on_progress=progress.append)
    assert (result.status, result.cost) == ("optimal", 75)
    assert result.peak_disk_nodes > 0 and result.peak_disk_bytes > 0
    assert result.peak_memory > 0 and all(shown.memory > 0 for shown in progress)
    assert not [path for path in tmp_path.iterdir() if path.name.startswith("covsolve-nodes")]


class CallbackError(Exception):
    pass


@pytest.mark.parametrize("callback", ["on_progress", "on_cover"])
def test_an_exception_in_a_callback_ends_the_search_and_is_raised(searched, callback):
    calls = []

    def fail(*arguments):
        calls.append(arguments)
        raise CallbackError("enough", len(calls))

    with pytest.raises(CallbackError) as raised:
        covsolve.solve(searched, **{callback: fail})
    assert raised.value.args == ("enough", 1)
    assert len(calls) == 1  # never called again once it raised
    assert raised.traceback[-1].name == "fail"


def test_two_solves_on_two_threads_at_once_agree_with_each_alone(tmp_path):
    instances = [shape_instance(tmp_path, 200, 2000, 5, seed) for seed in (1, 2)]
    # One thread each, so that a solve bounds the same nodes every time.
    alone = [covsolve.solve(instance, threads=1) for instance in instances]
    # Each search waits in its first callback until the other one has
    # reached its own: they can only meet if both run at once.
    both_searching = threading.Barrier(2, timeout=60)
    answers = [None, None]

    def run(which):
        met = []

        def meet_once(cost, columns):
            if not met:
                met.append(cost)
                both_searching.wait()

        answers[which] = covsolve.solve(instances[which], threads=1, on_cover=meet_once)

    threads = [threading.Thread(target=run, args=(which,)) for which in (0, 1)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for together, single in zip(answers, alone):
        assert together is not None
        assert (together.status, together.cost, together.columns, together.nodes) == (
            single.status, single.cost, single.columns, single.nodes)
    assert [answer.cost for answer in answers] == [75, 90]
