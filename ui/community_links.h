// The four link labels and the pages they open in the user's browser. How a
// browser is started is each platform's own.
#pragma once

namespace velmora {

struct CommunityLink {
  int label_id;
  const wchar_t* url;
};

extern const CommunityLink kCommunityLinks[4];

// The page of a link label; null for any other control.
const wchar_t* CommunityPageUrl(int label_id);

}  // namespace velmora
