# The DOS program ZERKON.EXE and the means to build further DOS programs
# (tests/dos uses them): the product sources compiled freestanding for a
# 32-bit 486, the runtime of platform/dos (nasm start-up and host, C++
# runtime), linked with platform/dos/zerkon_dos.ld and no libgcc.
option(ZERKON_DOS_PROGRAM "Build the DOS program ZERKON.EXE (needs nasm)" ON)
if(NOT ZERKON_DOS_PROGRAM)
  return()
endif()
find_program(ZERKON_NASM nasm)
if(NOT ZERKON_NASM)
  message(STATUS "nasm not found: ZERKON.EXE and the DOS tests are not built")
  return()
endif()
find_program(ZERKON_LD ld REQUIRED)
find_program(ZERKON_OBJCOPY objcopy REQUIRED)
find_program(ZERKON_NM nm REQUIRED)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE ZERKON_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(ZERKON_DOS_DIR ${CMAKE_SOURCE_DIR}/platform/dos)
set(ZERKON_DOS_CXX_FLAGS
  -m32 -march=i486 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-stack-protector -fno-asynchronous-unwind-tables -fno-threadsafe-statics
  -fno-tree-loop-distribute-patterns -nostdinc -nostdinc++
  "SHELL:-isystem ${ZERKON_GCC_INCLUDE}" "SHELL:-isystem ${ZERKON_DOS_DIR}/include"
  ${ZERKON_WARNINGS})

# The runtime's own sources; every other .cpp of platform/dos is the DOS
# platform layer and goes into ZERKON.EXE.
set(ZERKON_DOS_RUNTIME_SOURCES
  ${ZERKON_DOS_DIR}/dpmi.cpp
  ${ZERKON_DOS_DIR}/dos_runtime.cpp
  ${ZERKON_DOS_DIR}/dos_heap.cpp
  ${ZERKON_DOS_DIR}/divide64.cpp
  ${ZERKON_DOS_DIR}/runtime_abi.cpp
  ${ZERKON_DOS_DIR}/runtime_math.cpp)
set(ZERKON_DOS_ASM start16 host start32)

# An object library of Sources in the DOS program's flavour; the flags of
# the host build (sanitizers, -m32 tests) are not inherited.
function(zerkon_dos_objects NAME)
  add_library(${NAME} OBJECT ${ARGN})
  set_property(TARGET ${NAME} PROPERTY COMPILE_OPTIONS "${ZERKON_DOS_CXX_FLAGS}")
  target_include_directories(${NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${NAME} PRIVATE ZERKON_DOS=1)
endfunction()

zerkon_dos_objects(zerkon_dos_product ${ZERKON_PRODUCT_SOURCES})
zerkon_dos_objects(zerkon_dos_runtime ${ZERKON_DOS_RUNTIME_SOURCES})

set(ZERKON_DOS_ASM_OBJECTS)
set(ZERKON_DOS_ASM_SOURCES)
foreach(asm ${ZERKON_DOS_ASM})
  set(obj ${CMAKE_BINARY_DIR}/dos/${asm}.o)
  add_custom_command(OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dos
    COMMAND ${ZERKON_NASM} -f elf32 -o ${obj} ${ZERKON_DOS_DIR}/${asm}.asm
    DEPENDS ${ZERKON_DOS_DIR}/${asm}.asm
    COMMENT "Assembling ${asm}.asm"
    VERBATIM)
  list(APPEND ZERKON_DOS_ASM_OBJECTS ${obj})
  list(APPEND ZERKON_DOS_ASM_SOURCES ${ZERKON_DOS_DIR}/${asm}.asm)
endforeach()
add_custom_target(zerkon_dos_asm DEPENDS ${ZERKON_DOS_ASM_OBJECTS})

# zerkon_dos_program(TARGET FILE SOURCES...): the DOS executable FILE in the
# build directory from the runtime, the product and Sources, one of which
# defines extern "C" void zerkon_dos_main(). Prints the file's size and its
# memory figures when it is linked.
function(zerkon_dos_program TARGET FILE)
  zerkon_dos_objects(${TARGET}_objects ${ARGN})
  set(elf ${CMAKE_BINARY_DIR}/dos/${TARGET}.elf)
  set(exe ${CMAKE_BINARY_DIR}/${FILE})
  add_custom_command(OUTPUT ${exe}
    COMMAND ${ZERKON_LD} -m elf_i386 -z noexecstack --no-warn-rwx-segments
            -T ${ZERKON_DOS_DIR}/zerkon_dos.ld -Map ${elf}.map -o ${elf}
            ${ZERKON_DOS_ASM_OBJECTS} $<TARGET_OBJECTS:${TARGET}_objects>
            $<TARGET_OBJECTS:zerkon_dos_runtime> $<TARGET_OBJECTS:zerkon_dos_product>
    COMMAND ${ZERKON_OBJCOPY} -O binary ${elf} ${exe}
    COMMAND ${CMAKE_COMMAND} -DNM=${ZERKON_NM} -DELF=${elf} -DEXE=${exe}
            -P ${ZERKON_DOS_DIR}/dos_program_size.cmake
    DEPENDS ${ZERKON_DOS_ASM_SOURCES} ${ZERKON_DOS_DIR}/zerkon_dos.ld
            ${ZERKON_DOS_DIR}/dos_program_size.cmake
            $<TARGET_OBJECTS:${TARGET}_objects> $<TARGET_OBJECTS:zerkon_dos_runtime>
            $<TARGET_OBJECTS:zerkon_dos_product>
    COMMAND_EXPAND_LISTS
    COMMENT "Linking the DOS program ${FILE}"
    VERBATIM)
  add_custom_target(${TARGET} ALL DEPENDS ${exe})
  # The assembled objects come from the top directory's zerkon_dos_asm.
  add_dependencies(${TARGET} zerkon_dos_asm ${TARGET}_objects zerkon_dos_runtime zerkon_dos_product)
endfunction()

# ZERKON.EXE: the runtime, the DOS platform layer with its entry
# (platform/dos/dos_main.cpp) and the product. Until the platform layer
# exists, a stand-in entry with the console-only test platform runs the
# scanner's start-up and main program.
file(GLOB ZERKON_DOS_LAYER_SOURCES CONFIGURE_DEPENDS ${ZERKON_DOS_DIR}/*.cpp)
list(REMOVE_ITEM ZERKON_DOS_LAYER_SOURCES ${ZERKON_DOS_RUNTIME_SOURCES})
if(NOT EXISTS ${ZERKON_DOS_DIR}/dos_main.cpp)
  list(APPEND ZERKON_DOS_LAYER_SOURCES
    ${CMAKE_SOURCE_DIR}/tests/dos/stand_in_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/dos/console_platform.cpp)
endif()
zerkon_dos_program(zerkon_dos ZERKON.EXE ${ZERKON_DOS_LAYER_SOURCES})
