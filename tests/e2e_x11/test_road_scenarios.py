"""The chat road's scenarios shared by every platform
(tests/e2e_common/road_scenarios.py), on an X display (Xvfb), with the
stand-in game and with xterm as the game.
"""

from road_scenarios import test_road_scenario  # noqa: F401
