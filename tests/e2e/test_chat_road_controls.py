"""The chat road as the tool's window controls it: the check boxes, clicked
with the real X pointer, decide which colours an Enter types (none at all
after 全不选)."""

import re

import pytest

from expected_window import CHECK_IDS, COLOUR_NAMES, ID_COMMAND1
from velmora_driver import markup_names, markup_run_pattern

GAME_TITLE = "Starbound - colours"


@pytest.fixture(autouse=True)
def from_a_fresh_start_state(velmora):
    """Every test starts from the state a fresh start shows: all checked."""
    assert velmora.running(), "Velmora.exe ended early with %s" % velmora.proc.returncode
    if velmora.checked_boxes() != set(CHECK_IDS):
        velmora.set_all(True)


def test_nothing_is_typed_with_no_colour_checked_until_all_are_again(wine, velmora,
                                                                     start_game, road):
    game = start_game(GAME_TITLE)
    velmora.set_all(False)
    road.front(GAME_TITLE)
    wine.key("Return", "KP_Enter", "Return")
    assert road.log(game) == "\r\r\r"

    velmora.click(ID_COMMAND1)
    velmora.wait_checked(CHECK_IDS)
    velmora.wait_pick(lambda p: p != "", "a pick after 全选")
    road.front(GAME_TITLE, game)
    wine.key(*["Return"] * 20)
    log = road.log(game)
    assert log.startswith("\r\r\r="), repr(log)
    assert re.match(markup_run_pattern(20), log[4:]), repr(log)
    assert len(set(markup_names(log))) > 1


def test_only_pink_checked_types_pink_every_time(wine, velmora, start_game, road):
    game = start_game(GAME_TITLE)
    velmora.select_only(COLOUR_NAMES.index("pink"))
    road.front(GAME_TITLE, game)
    wine.key(*["Return"] * 10 + ["KP_Enter"] * 5)
    log = road.log(game)

    assert re.match(markup_run_pattern(15), log), repr(log)
    assert markup_names(log) == ["pink"] * 15


def test_a_box_of_each_column_alone_types_its_own_name(wine, velmora, start_game, road):
    # Ticking another box only moves its own colour in: the name typed belongs
    # to the box, from either column of the window.
    game = start_game(GAME_TITLE)
    expected = ""
    for index in (0, 13):
        velmora.select_only(index)
        road.front(GAME_TITLE, game)
        wine.key("Return", "Return")
        expected += ("\r^%s;" % COLOUR_NAMES[index]) * 2
        assert road.log(game) == expected
        expected += "="
