/*
 * Encodes the header into HeaderPixels pixels, then copies each into a 2 x 2 block in the
 * picture's two bottom rows.
 */
#include "SparsePictures.h"

#include "PictureHeader.h"

void DrawHeader(QImage& picture, int recordedWidth, int recordedHeight, int tileSize, std::uint8_t release)
{
    TVetImgIn pixels(HeaderPixels);
    TVetHeader header;
    WriteVetHeader(pixels, header, recordedWidth, recordedHeight, tileSize, FormatMajor, FormatMinor, release, true,
                   false, false, false, 0, HeaderLen);
    // Pixel k takes columns 2k and 2k + 1 of both rows.
    for (int k = 0; k < HeaderPixels; ++k)
        for (int row : {picture.height() - 2, picture.height() - 1})
            for (int column : {2 * k, 2 * k + 1})
                picture.setPixel(column, row, pixels[std::size_t(k)]);
}
