# The third-party notices shown by the notices overlay: the table QelNoticesData
# (client/notices/NoticesOverlay.cpp).
qm_add_resources(NAMESPACE QelNoticesData
                 FILES "${CMAKE_CURRENT_LIST_DIR}/../resources/THIRD-PARTY-NOTICES.txt")
