"""The chat road's scenarios shared by every platform
(tests/e2e_common/road_scenarios.py), in a headless Wayland session.
"""

from road_scenarios import test_road_scenario  # noqa: F401
