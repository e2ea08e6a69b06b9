# The host looks for the agent library in ../lib, so the layout under the prefix is fixed.
include(CMakePackageConfigHelpers)

set_target_properties(tarnwell-platform tarnwell tarnwell-host PROPERTIES INSTALL_RPATH $ORIGIN/../lib)

install(TARGETS tarnwell-platform tarnwell tarnwell-host EXPORT TarnwellTargets
        LIBRARY DESTINATION lib RUNTIME DESTINATION bin INCLUDES DESTINATION include/tarnwell)
install(DIRECTORY src/platform src/chip src/agent src/pm853x src/sso
        DESTINATION include/tarnwell FILES_MATCHING PATTERN *.h)

install(EXPORT TarnwellTargets NAMESPACE Tarnwell:: DESTINATION lib/cmake/Tarnwell)
write_basic_package_version_file(TarnwellConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES cmake/TarnwellConfig.cmake ${PROJECT_BINARY_DIR}/TarnwellConfigVersion.cmake
        DESTINATION lib/cmake/Tarnwell)
