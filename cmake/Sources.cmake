# brumelos_library(name dir...): a static library of every .cpp below the
# given folders. An empty library gets a placeholder so it still links.
function(brumelos_library name)
  set(srcs)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# The game library linked whole: its script classes register themselves
# from static initialisers that nothing else references.
set(BRUMELOS_GAME_LIBRARY "$<LINK_LIBRARY:WHOLE_ARCHIVE,qx_game>")

# brumelos_test(name dir libs...): one GoogleTest binary of every .cpp below
# tests/<dir>, registered with CTest test by test.
function(brumelos_test name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  if(BRUMELOS_MOVIE_COPY)
    add_dependencies(${name} ${BRUMELOS_MOVIE_COPY})
  endif()
  set(libs)
  foreach(lib IN LISTS ARGN)
    if(lib STREQUAL "qx_game")
      set(lib ${BRUMELOS_GAME_LIBRARY})
    endif()
    list(APPEND libs ${lib})
  endforeach()
  target_link_libraries(${name} PRIVATE ${libs} qx_fixgen GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # The source tree as an absolute path (a compiler cache may make __FILE__
  # relative to the build folder).
  target_compile_definitions(${name} PRIVATE BRUMELOS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # GCC 12 optimising warns wrongly about "text" + std::string (bug 105329).
  target_compile_options(${name} PRIVATE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BRUMELOS_BACKEND=headless")
endfunction()
