# The version record and the manifest carry the project's version, written
# once in project(): "1.00" for 1.0.x, as the version record has always
# shown it. Generated here so every Windows program finds them.
string(LENGTH "${PROJECT_VERSION_MINOR}" minor_digits)
if(minor_digits LESS 2)
  set(VELMORA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
else()
  set(VELMORA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()
set(VELMORA_VERSION_FOUR "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(VELMORA_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/resources/velmora_version.h.in
               ${VELMORA_GENERATED_DIR}/velmora_version.h @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/velmora.manifest.in
               ${VELMORA_GENERATED_DIR}/velmora.manifest @ONLY)

# velmora_win_exe(target): the compile and link settings of a Velmora window
# program, shared by Velmora.exe and the trivial window it is benchmarked
# against, so the two are built alike.
function(velmora_win_exe target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0A00)
  # The .rc files find the generated manifest and version header here.
  target_include_directories(${target} PRIVATE ${VELMORA_GENERATED_DIR})
  if(MINGW)
    # One self-contained exe: no libstdc++, libgcc or winpthread DLLs.
    target_link_options(${target} PRIVATE -municode -static -static-libgcc -static-libstdc++)
    # Reproducible: players can rebuild a release and compare its SHA-256,
    # so no time stamp and no build folder may end up in the file.
    target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
    # A release carries no debugging records: Wine reads the whole image
    # into private memory, where they would only take room.
    target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  endif()
  if(MSVC)
    # The manifest comes from the program's .rc file; /Brepro drops the
    # time stamps.
    target_link_options(${target} PRIVATE /MANIFEST:NO /Brepro)
    target_compile_options(${target} PRIVATE /Brepro)
  endif()
endfunction()
