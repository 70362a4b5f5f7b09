# Run with cmake -P: a resource table that names a missing file must stop the configuration.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/EmbedResources.cmake")
qm_resources_must_exist(Probe "${CMAKE_CURRENT_LIST_DIR}/MissingResource.cmake"
                        "${CMAKE_CURRENT_LIST_DIR}/no-such-resource.png")
message(STATUS "not refused")
