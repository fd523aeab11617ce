# The model reader tests compare poses with an independent reader's scene when its library is
# installed (tools/setup.sh installs it); without it those tests are left out of the build.
find_package(assimp QUIET)
if(assimp_FOUND)
  target_link_libraries(test_${area} PRIVATE assimp::assimp)
  target_compile_definitions(test_${area} PRIVATE LOADERS_HAVE_ASSIMP=1)
endif()
