// Service replies of every record type. The first byte picks the type, the
// rest is the reply body, read the way the client reads every reply: the
// envelope, then the record. A reply the client does not accept must end in
// an APIError; a crash, undefined behaviour or any other exception is a
// finding.

#include "Core/State/GenerationStore.h"
#include "Features/Create/PromptOptimize.h"
#include "Shared/APIClient.h"
#include "Shared/APIModels.h"
#include "Shared/APIModels/Account.h"
#include "Shared/APIModels/Credits.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {
template<typename T> void decode(const QByteArray& body)
{
    try {
        const T value = APIClient::decodeReply<T>(RawReply { 200, body });
        (void)value;
    } catch (const APIError&) {
        // The reply was refused, as it should be when it does not fit.
    }
}

using Decoder = void (*)(const QByteArray&);

// New record types go at the end: the seed corpus names types by position.
constexpr Decoder decoders[] = {
    &decode<EmptyOK>, // 0
    &decode<UpdateOK>, // 1
    &decode<UploadOK>, // 2
    &decode<MeResponse>, // 3
    &decode<BoardsResponse>, // 4
    &decode<OrdersResponse>, // 5
    &decode<ApiKeysResponse>, // 6
    &decode<CreateApiKeyResponse>, // 7
    &decode<NotificationsResponse>, // 8
    &decode<CheckInStatus>, // 9
    &decode<CheckInResult>, // 10
    &decode<CreditsResponse>, // 11
    &decode<ReferralStats>, // 12
    &decode<SendEmailCodeResponse>, // 13
    &decode<GalleryResponse>, // 14
    &decode<GalleryForYouResponse>, // 15
    &decode<GalleryLikeResult>, // 16
    &decode<PromptLibraryResponse>, // 17
    &decode<IndustriesResponse>, // 18
    &decode<Generation>, // 19
    &decode<VideoTask>, // 20
    &decode<SubmitResult>, // 21
    &decode<VideoSubmitResult>, // 22
    &decode<GenerationListResponse>, // 23
    &decode<VideoListResponse>, // 24
    &decode<PricingResponse>, // 25
    &decode<PublishResult>, // 26
    &decode<PromptOptimizeResult>, // 27
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    decoders[data[0] % std::size(decoders)](body);
    return 0;
}
