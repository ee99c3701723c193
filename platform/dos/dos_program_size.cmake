# Prints a DOS program's file size and memory figures from its linker symbols.
# Arguments: -DNM=<nm> -DELF=<linked ELF> -DEXE=<the .EXE>
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols)
foreach(name __image_end __bss_start __bss_end __stack_bottom __stack_top __heap_start
             __mem_min_end __heap_max_end)
  string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${name}\n" found "${symbols}")
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
file(SIZE ${EXE} exe_size)
math(EXPR bss_bytes "${__bss_end} - ${__bss_start}")
math(EXPR stack_kib "(${__stack_top} - ${__stack_bottom}) / 1024")
math(EXPR heap_min_kib "(${__mem_min_end} - ${__heap_start}) / 1024")
math(EXPR heap_max_kib "(${__heap_max_end} - ${__heap_start}) / 1024")
math(EXPR need_kib "(${__mem_min_end} + 256 + 1023) / 1024")
get_filename_component(exe_name ${EXE} NAME)
message("${exe_name}: ${exe_size} bytes; code and data ${__image_end} bytes, zeroed data ${bss_bytes} bytes, "
        "stack ${stack_kib} KiB, heap ${heap_min_kib} to ${heap_max_kib} KiB; "
        "needs ${need_kib} KiB of DOS memory (more memory gives the heap up to ${heap_max_kib} KiB)")
