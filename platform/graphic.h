// What the archive helpers need of a picture object: it loads itself from a stream, so an
// archive entry can be handed to any kind of picture without knowing its format.
#ifndef PLATFORM_GRAPHIC_H
#define PLATFORM_GRAPHIC_H

namespace plat {

class TStream;

class TGraphic {
public:
    virtual ~TGraphic() = default;
    // Reads the picture from the stream's position; raises plat::Exception when it cannot be decoded.
    virtual void LoadFromStream(TStream& stream) = 0;
};

}  // namespace plat

#endif
