// A small application with a sample order form, labelled in English, Vietnamese and Chinese: the window the
// scripted session (make run without a display, and its end-to-end test) places its pins on.
//   quillfen_demo_form [--rect x,y,w,h]
// Prints "ready <window id>" on standard output once the window is shown; runs until it is closed or signalled.
#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {
struct Field {
    const char* label;   // English · Vietnamese · Chinese
    const char* value;
};

// The order's fields, each a label above its filled-in value.
const Field fields[] = {
    {"Customer name · Tên khách hàng · 客户名称", "Nguyễn Thị Mai"},
    {"Delivery address · Địa chỉ giao hàng · 送货地址", "12 Lý Thường Kiệt, Hà Nội"},
    {"Phone number · Số điện thoại · 电话号码", "+84 24 3825 1234"},
    {"Delivery date · Ngày giao hàng · 送货日期", "2026-12-24"},
    {"Payment · Thanh toán · 付款方式", "Cash on delivery"},
    {"Note to the courier · Ghi chú · 备注", "Call before delivery"},
};

// The order summary beside the fields: one line an item, then the totals.
const char* const summary[] = {
    "Green tea · Trà xanh · 绿茶   2 × 45 000 ₫",
    "Rice noodles · Bún · 米粉   3 × 30 000 ₫",
    "Spring rolls · Chả giò · 春卷   1 × 60 000 ₫",
    "Subtotal · Tạm tính · 小计   240 000 ₫",
    "Shipping · Phí giao hàng · 运费   20 000 ₫",
    "Total · Tổng cộng · 合计   260 000 ₫",
};

class DemoForm : public QWidget {
public:
    DemoForm()
    {
        setWindowTitle(QStringLiteral("New order — Đơn hàng mới — 新订单"));
        setStyleSheet(QStringLiteral("QWidget { background: #fafafa; color: #202020; }"
                                     "QLineEdit { background: white; border: 1px solid #b0b0b0; padding: 4px; }"
                                     "QPushButton { background: #e8e8e8; border: 1px solid #a0a0a0; padding: 6px 14px; }"));
        QFont base(QStringLiteral("Noto Sans CJK SC"));
        base.setPixelSize(16);
        setFont(base);
        QFont bold = base;
        bold.setBold(true);

        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(28, 20, 28, 20);
        auto* heading = new QLabel(QStringLiteral("New order · Đơn hàng mới · 新订单"));
        QFont big = bold;
        big.setPixelSize(24);
        heading->setFont(big);
        outer->addWidget(heading);
        outer->addSpacing(8);

        auto* columns = new QHBoxLayout;
        columns->setSpacing(36);
        auto* form = new QVBoxLayout;
        form->setSpacing(4);
        for (const Field& f : fields) {
            form->addWidget(new QLabel(QString::fromUtf8(f.label)));
            form->addWidget(new QLineEdit(QString::fromUtf8(f.value)));
            form->addSpacing(10);
        }
        form->addStretch(1);
        columns->addLayout(form, 1);

        auto* order = new QVBoxLayout;
        order->setSpacing(14);
        auto* title = new QLabel(QStringLiteral("Order summary · Tóm tắt · 订单摘要"));
        title->setFont(bold);
        order->addWidget(title);
        for (const char* line : summary)
            order->addWidget(new QLabel(QString::fromUtf8(line)));
        order->addStretch(1);
        columns->addLayout(order, 1);
        outer->addLayout(columns, 1);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(new QPushButton(QStringLiteral("Cancel · Hủy · 取消")));
        auto* submit = new QPushButton(QStringLiteral("Submit order · Gửi đơn · 提交订单"));
        submit->setDefault(true);
        buttons->addWidget(submit);
        outer->addLayout(buttons);
    }

protected:
    void showEvent(QShowEvent*) override
    {
        if (announced_)
            return;
        announced_ = true;
        QTimer::singleShot(0, this, [this] {
            std::printf("ready %llu\n", static_cast<unsigned long long>(winId()));
            std::fflush(stdout);
        });
    }

private:
    bool announced_ = false;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name the window's class carries, and so the application a pin on it names.
    QApplication::setApplicationName(QStringLiteral("Quillfen Demo Form"));
    QCommandLineParser p;
    p.addOption({QStringLiteral("rect"), QStringLiteral("x,y,w,h"), QStringLiteral("g"), QStringLiteral("560,200,800,640")});
    p.process(app);
    const QStringList g = p.value(QStringLiteral("rect")).split(QLatin1Char(','));

    DemoForm form;
    form.setGeometry(g.value(0).toInt(), g.value(1).toInt(), g.value(2).toInt(), g.value(3).toInt());
    form.show();
    form.raise();
    form.activateWindow();
    return app.exec();
}
