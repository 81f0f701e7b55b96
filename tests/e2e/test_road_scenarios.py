"""The chat road's scenarios shared by every platform
(tests/e2e_common/road_scenarios.py), under Wine.
"""

from road_scenarios import test_road_scenario  # noqa: F401
