#include "httpkit/CHttpClientT.h"

#include "httpkit/CHttpEncoderA.h"
#include "httpkit/CHttpEncoderW.h"
#include "httpkit/CHttpToolA.h"
#include "httpkit/CHttpToolW.h"

// The kit's narrow and wide clients are compiled here once, so that the executable can
// export them.
template class CHttpClientT<CHttpToolA, CHttpEncoderA>;
template class CHttpClientT<CHttpToolW, CHttpEncoderW>;
