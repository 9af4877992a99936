#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

void TSimpleTiffRewriteCallbackImpl::AddTagsToWrite(TTiffDirectoryRewriter& rewriter) {
    ITiffDirectory* source = rewriter.Source();
    if (source != nullptr && source->ParentDirectory() == nullptr && source->DirIndex() == 0 &&
        !FOwner->Empty())
        rewriter.AddTag(FMetadataTagID, FOwner, tdUndefined);
}

void TSimpleTiffRewriteCallbackImpl::FilterOldTag(ITiffDirectory& source, TTiffTagID tagID, uint16_t,
                                                  bool& rewrite) {
    // Only the main directory's block is the owner's, and only when the owner could have read it.
    if (tagID != FMetadataTagID || source.ParentDirectory() != nullptr || source.DirIndex() != 0) return;
    std::shared_ptr<ITiffTag> tag;
    if (!FOwns || (source.LookupTag(tagID, tag) && FOwns(*tag))) rewrite = false;
}

}  // namespace lumivo
