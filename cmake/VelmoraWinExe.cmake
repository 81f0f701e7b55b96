# velmora_win_exe(target): the compile and link settings of a Velmora window
# program, shared by Velmora.exe and the trivial window it is benchmarked
# against, so the two are built alike.
function(velmora_win_exe target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0A00)
  if(MINGW)
    # One self-contained exe: no libstdc++, libgcc or winpthread DLLs.
    target_link_options(${target} PRIVATE -municode -static -static-libgcc -static-libstdc++)
  endif()
  if(MSVC)
    # The manifest comes from the program's .rc file.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
