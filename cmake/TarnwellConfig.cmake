# Provides Tarnwell::tarnwell, the library, and Tarnwell::tarnwell-platform, which is all that a
# device plug-in needs.
include(CMakeFindDependencyMacro)
find_dependency(fmt 9.1)
find_dependency(Boost 1.81 CONFIG)
include(${CMAKE_CURRENT_LIST_DIR}/TarnwellTargets.cmake)
