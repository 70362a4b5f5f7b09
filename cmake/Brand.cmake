# The maker's marks and the embedded typefaces: the brand table QelHwBrand (client/hw/look/HwBrand.h).
set(qm_brand_files
    brand/qelmora-wordmark-white.png
    brand/qelmora-wordmark-black.png
    brand/qelmora-mark.png
    fonts/DMSans-Regular.ttf
    fonts/DMSans-Bold.ttf
    fonts/RobotoCondensed-Regular.ttf
    fonts/RobotoCondensed-Bold.ttf)
list(TRANSFORM qm_brand_files PREPEND "${CMAKE_CURRENT_LIST_DIR}/../resources/")
qm_add_resources(NAMESPACE QelHwBrand FILES ${qm_brand_files})
