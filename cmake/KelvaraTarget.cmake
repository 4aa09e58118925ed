# Warnings on every target of the project, set per target (never globally), errors with
# KELVARA_WERROR; the optional sanitizer build applies to the same targets.
function(kelvara_target target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual)
  if(KELVARA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KELVARA_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports impossible overlaps in inlined std::string concatenation at -O3
    # (a known false positive); keep it a warning so it does not fail optimised builds.
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
  if(KELVARA_FUZZ)
    # Coverage feedback for libFuzzer in every library the fuzz target runs through.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(KELVARA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=all)
    # Checked indexing in the standard containers: a table read past its end stops the test.
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A GoogleTest executable registered with CTest; tests run from the source tree's data folder
# so that fixtures are found by a definition rather than by a relative path.
function(kelvara_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kelvara_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KELVARA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    KELVARA_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A layer's headers under an include root of their own. Every library publishes the headers of
# its folder there, not the whole source tree, so a library sees the headers of what it links
# (itself included) and no others: an include of a layer above, or of one it does not link,
# fails to build. Includes keep their folder ("core/numeric.h"). The root holds links to the
# headers (copies where the system makes no links; configure again after changing one there).
function(kelvara_headers target)
  foreach(folder ${ARGN})
    string(REPLACE "/" "_" root_name "${folder}")
    set(root ${PROJECT_BINARY_DIR}/include-roots/${root_name})
    get_property(done GLOBAL PROPERTY KELVARA_HEADERS_${root_name})
    if(NOT done)
      set_property(GLOBAL PROPERTY KELVARA_HEADERS_${root_name} TRUE)
      file(REMOVE_RECURSE ${root})
      file(MAKE_DIRECTORY ${root}/${folder})
      file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h
        ${PROJECT_SOURCE_DIR}/${folder}/*.inc)
      foreach(header ${headers})
        get_filename_component(name ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC COPY_ON_ERROR)
      endforeach()
    endif()
    target_include_directories(${target} PUBLIC ${root})
  endforeach()
endfunction()
