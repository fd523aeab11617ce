# The tree's portable paths, which processors without SSE2 take, built and tested as well: the
# tree's source again with COLLISION_TREE_PORTABLE, under the tree's own tests (less the two
# slow oracles of the sweep itself, which the portable paths do not change).
add_executable(test_geometry_portable_tree ${dir}/collision_tree_test.cpp ${dir}/collision_oracle_test.cpp
  ${PROJECT_SOURCE_DIR}/engine/geometry/collision_tree.cpp)
target_compile_definitions(test_geometry_portable_tree PRIVATE COLLISION_TREE_PORTABLE)
target_link_libraries(test_geometry_portable_tree PRIVATE GTest::gtest_main engine)
set_source_files_properties(${dir}/collision_tree_test.cpp ${dir}/collision_oracle_test.cpp
  PROPERTIES COMPILE_OPTIONS "${TEST_CODE_OPTIONS}")
add_test(NAME test_geometry_portable_tree
  COMMAND test_geometry_portable_tree
    --gtest_filter=-CollisionOracle.FirstContactTimeAgreesWithClosestPointBisection:CollisionOracle.SlidingEllipsoidsNeverEndInsideAHeightField
    --gtest_output=xml:${CMAKE_BINARY_DIR}/test-output/results/test_geometry_portable_tree.xml
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(test_geometry_portable_tree PROPERTIES TIMEOUT 600)
