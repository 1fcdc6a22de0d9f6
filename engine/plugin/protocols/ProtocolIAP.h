#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

#include <vector>

namespace engine
{
namespace plugin
{

using ProductList = std::vector<StringMap>;

class PayResultListener
{
public:
    virtual void onPayResult(int code, const char* message, StringMap productInfo) = 0;
    // Each product: "productId", "productName", "productPrice", "productDesc".
    virtual void onRequestProductResult(int code, ProductList products) = 0;

protected:
    ~PayResultListener() = default;
};

class ProtocolIAP : public PluginProtocol
{
public:
    ProtocolIAP() = default;
    ~ProtocolIAP() override;

    // Hands the result with the current product info to the listener, then forgets the product.
    void onPayResult(int code, const char* message);

    const StringMap& getCurProductInfo() const { return _curInfo; }
    void setCurProductInfo(StringMap info) { _curInfo = std::move(info); }

    void setResultListener(PayResultListener* listener) { _listener = listener; }
    PayResultListener* getResultListener() const { return _listener; }

    void setCallback(ResultCallback callback) { _callback = std::move(callback); }
    const ResultCallback& getCallback() const { return _callback; }

private:
    StringMap _curInfo;
    PayResultListener* _listener = nullptr;
    ResultCallback _callback;
};

} // namespace plugin
} // namespace engine
