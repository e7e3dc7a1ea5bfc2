// The JPEG 2000 check: the tile-parts of the code stream against the grid of
// tiles that its SIZ segment lays out.

#include "PictureDataChecks.h"

#include "Jpeg2000CodeStream.h"

std::optional<Refusal> Jpeg2000DataProblem(QIODevice& file)
{
    return SurveyJpeg2000(file).dataProblem;
}
