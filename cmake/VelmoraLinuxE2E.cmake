# velmora_linux_e2e_test(KIND NAME FILE [TIMEOUT seconds] [PYTEST_TIMEOUT seconds]
#                        [PYTEST_ARGS args...]):
# the pytest module FILE of the calling folder as the ctest test e2e_KIND_NAME,
# run by Debian's python3 (pytest and the display helpers are Debian's
# packages, which need not be on the first python3 of the PATH) with the
# Linux build of VELMORA_LINUX_BUILD_DIR. The tests are timing-sensitive on
# a busy machine, so no two of them run at the same time (RESOURCE_LOCK).
find_program(VELMORA_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(velmora_linux_e2e_test kind name file)
  cmake_parse_arguments(ARG "" "TIMEOUT;PYTEST_TIMEOUT" "PYTEST_ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 240)
  endif()
  if(NOT ARG_PYTEST_TIMEOUT)
    set(ARG_PYTEST_TIMEOUT 120)
  endif()
  add_test(NAME e2e_${kind}_${name}
    COMMAND "${VELMORA_DEBIAN_PYTHON}" -m pytest -p no:cacheprovider -q -rfE
            --timeout ${ARG_PYTEST_TIMEOUT}
            --basetemp "${CMAKE_CURRENT_BINARY_DIR}/pytest-${name}"
            "${CMAKE_CURRENT_SOURCE_DIR}/${file}" ${ARG_PYTEST_ARGS})
  set_tests_properties(e2e_${kind}_${name} PROPERTIES
    RESOURCE_LOCK x11_display
    TIMEOUT ${ARG_TIMEOUT}
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    # The tests import the harness from the source tree; keep it free of caches.
    ENVIRONMENT "VELMORA_LINUX_BUILD=${VELMORA_LINUX_BUILD_DIR};VELMORA_PROGRAM_TABLES=$<TARGET_FILE:program_tables>;VELMORA_E2E_SCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch;PYTHONDONTWRITEBYTECODE=1;PYTHONUNBUFFERED=1")
endfunction()
