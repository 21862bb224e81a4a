// Picture decoding for the software pictures: CGraphicLoader recognises a
// file image read by CFile as, in this order, a BMP file (our own reader), a
// picture of the other formats (PNG and JPEG, standing where the OLE picture
// loader was), or a picture for a decoder plug-in (the shared object
// "spi/if" + suffix + ".spi" next to the game, see PicturePlugin.h).
// CDIBitmap is a DIB section with its memory DC, filled by loading a file.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Module.h"
#include "platform/core/wintypes.h"
#include "platform/image/BmpImage.h"
#include "platform/image/Picture.h"
#include "toveSDK/draw/PicturePlugin.h"

class CFile;

class CGraphicLoader {
 public:
  CGraphicLoader() = default;
  CGraphicLoader(const CGraphicLoader&) = delete;
  CGraphicLoader& operator=(const CGraphicLoader&) = delete;

  // 0 recognised, 1 not. The file must outlive the loader.
  virtual int Load(CFile* file);
  // 0, or 1 when nothing is loaded.
  virtual int GetSize(int* width, int* height);
  // Draws the picture at (0, 0) of the DC: 0 drawn, 1 failed.
  virtual int Draw(HDC dc);
  // Uncompressed 24-bit BMP pixels straight into 32-bit pixels 0x00RRGGBB,
  // top row first, rows rowBytes apart: 0 copied; 1 not a BMP; 2 compressed;
  // 3 not 24 bits a pixel.
  virtual int GetBits32(DWORD* buffer, LONG rowBytes);
  virtual int Close();
  // 0; 1 not a BMP; 2 more than 8 bits a pixel.
  virtual int GetPalette(PALETTEENTRY entries[256]);
  virtual ~CGraphicLoader();
  // The three decoders: 0 recognised.
  virtual int LoadBMP(CFile* file);
  virtual int LoadOLE(CFile* file);
  virtual int LoadPlugin(CFile* file);
  virtual void FreePluginHandles();

 private:
  int DrawPlugin(HDC dc);

  // BMP: the checked description of the file image (bits point into the file).
  bool m_isBmp = false;
  BmpImage m_bmp;
  // Other formats: the decoded picture.
  std::unique_ptr<DecodedPicture> m_picture;
  // Plug-in: the module, its three entry points, the file it reads and the
  // two memory blocks its GetPicture hands over.
  HMODULE m_plugin = nullptr;
  PicturePluginIsSupported m_isSupported = nullptr;
  PicturePluginGetPictureInfo m_getPictureInfo = nullptr;
  PicturePluginGetPicture m_getPicture = nullptr;
  CFile* m_pluginSource = nullptr;
  HLOCAL m_pluginBits = nullptr;
  HLOCAL m_pluginInfo = nullptr;
};

class CDIBitmap {
 public:
  CDIBitmap() = default;
  virtual ~CDIBitmap();
  CDIBitmap(const CDIBitmap&) = delete;
  CDIBitmap& operator=(const CDIBitmap&) = delete;

  // Top-row-first DIB section of that depth with a memory DC: 0, or 1.
  int Create(int width, int height, int bitCount);
  // 0 loaded; 1 no decoder recognised the file; 2 no size; 3 no DIB
  // section; 4 drawing failed.
  int Load(const std::string& fileName, int bitCount);
  // 1 when empty, else 0.
  int GetSize(int* width, int* height) const;
  void Release();
  void* GetBits() const { return m_bits; }
  HDC GetDC() const { return m_hdc; }
  int GetBitCount() const { return m_bitCount; }

 private:
  void* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_bitCount = 0;
  HBITMAP m_section = nullptr;
  HDC m_hdc = nullptr;
};

// Loaders are made through a small factory so another loader class could be
// put in its place; the global PrototypeFactory owns the one factory.
class TFactoryBase {
 public:
  virtual ~TFactoryBase() = default;
};

template <class T>
class Factory : public TFactoryBase {
 public:
  virtual T* Create() { return new T; }
};

template <class T>
class PrototypeFactory {
 public:
  PrototypeFactory() : m_owner(true), m_factory(new Factory<T>) {}
  virtual ~PrototypeFactory() {
    if (m_owner) delete m_factory;
  }
  PrototypeFactory(const PrototypeFactory&) = delete;
  PrototypeFactory& operator=(const PrototypeFactory&) = delete;
  Factory<T>* GetFactory() const { return m_factory; }

 private:
  bool m_owner;
  Factory<T>* m_factory;
};

// The one factory of picture loaders (made at first use, lives to exit).
PrototypeFactory<CGraphicLoader>& GraphicLoaderFactory();

// Logs a picture file that no loader took: "<who> <file>: reason", the
// reason being why the file could not be read (readResult of CFile::Read
// not 0: the file's GetReadFault, such as "ファイルがない") or that its
// bytes are no picture of a known kind.
void ReportRefusedPicture(const char* who, const std::string& fileName, const CFile& file, int readResult);
