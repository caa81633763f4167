#pragma once

// Fold leaflet projects as the service sends them, the bodies the client
// sends for them, the replies of every fold call and the small catalogue of
// fold constants.

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

/// One figure printed on a panel; read in panels and sent in panel edits.
struct FoldStat {
    QString num;
    QString label;

    static auto jsonFields()
    {
        return std::tuple { Json::required("num", &FoldStat::num), Json::required("label", &FoldStat::label) };
    }
    bool operator==(const FoldStat&) const = default;
};

/// One panel of a leaflet. Its position is `index`, from 0.
struct FoldPanel {
    qint64 index = 0;
    std::optional<QString> role;
    QString label;
    /// "rendering", "done", "failed"; anything else means waiting for its turn.
    QString imageStatus;
    std::optional<QString> imageUrl;
    std::optional<QString> thumbUrl;
    std::optional<QString> error;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> body;
    std::optional<QString> footer;
    std::optional<QList<FoldStat>> stats;
    std::optional<QString> visualPrompt;
    std::optional<QString> designBrief;

    static auto jsonFields()
    {
        using P = FoldPanel;
        return std::tuple { Json::required("index", &P::index), Json::optional("role", &P::role),
            Json::required("label", &P::label), Json::required("imageStatus", &P::imageStatus),
            Json::optional("imageUrl", &P::imageUrl), Json::optional("thumbUrl", &P::thumbUrl),
            Json::optional("error", &P::error), Json::optional("title", &P::title),
            Json::optional("subtitle", &P::subtitle), Json::optional("body", &P::body),
            Json::optional("footer", &P::footer), Json::optional("stats", &P::stats),
            Json::optional("visualPrompt", &P::visualPrompt), Json::optional("designBrief", &P::designBrief) };
    }
    bool operator==(const FoldPanel&) const = default;
};

/// One fold project. Equal only when every field is.
struct FoldProject {
    QString id;
    QString title;
    std::optional<QString> theme;
    std::optional<QString> brand;
    qint64 folds = 0;
    std::optional<QString> designMode;
    /// "draft", "composing", "done", "failed"; other words pass through.
    QString status;
    std::optional<QList<FoldPanel>> panels;
    std::optional<QString> resultUrl;
    std::optional<QString> resultThumbUrl;
    std::optional<QString> pdfUrl;
    std::optional<qint64> creditsCost;
    std::optional<QString> errorMsg;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static auto jsonFields()
    {
        using F = FoldProject;
        return std::tuple { Json::required("id", &F::id), Json::required("title", &F::title),
            Json::optional("theme", &F::theme), Json::optional("brand", &F::brand), Json::required("folds", &F::folds),
            Json::optional("designMode", &F::designMode), Json::required("status", &F::status),
            Json::optional("panels", &F::panels), Json::optional("resultUrl", &F::resultUrl),
            Json::optional("resultThumbUrl", &F::resultThumbUrl), Json::optional("pdfUrl", &F::pdfUrl),
            Json::optional("creditsCost", &F::creditsCost), Json::optional("errorMsg", &F::errorMsg),
            Json::optional("createdAt", &F::createdAt), Json::optional("updatedAt", &F::updatedAt) };
    }
    bool operator==(const FoldProject&) const = default;

    /// The panels by ascending `index`; panels with equal indexes keep the order they were sent in.
    [[nodiscard]] QList<FoldPanel> panelList() const;
    /// "AI 全版面设计" for exactly "ai", "排版合成" for anything else (absent included).
    [[nodiscard]] QString designModeLabel() const;
    /// Some panel's image is being rendered now.
    [[nodiscard]] bool anyRendering() const;
    /// Panels finished ("done", case-sensitive), as their tiles show them.
    [[nodiscard]] qint64 doneCount() const;
    /// `resultThumbUrl` when present (even empty), else the first panel thumbnail in panel order.
    [[nodiscard]] std::optional<QString> coverUrl() const;
    /// Panels of the leaflet: two per fold (saturating: `folds` comes from the service).
    [[nodiscard]] qint64 panelCount() const { return ModelSupport::saturatingMul(folds, 2); }
};

/// Fold constants and the two label functions.
namespace FoldCatalog {

enum class DesignMode { Ai, Compose };

/// Every mode, in the order the create sheet shows them.
[[nodiscard]] QList<DesignMode> allModes();
/// "ai" or "compose".
[[nodiscard]] QString rawValue(DesignMode mode);
/// Exact, case-sensitive match of the raw value.
[[nodiscard]] std::optional<DesignMode> fromRawValue(const QString& raw);

/// The fold counts offered when creating a project.
[[nodiscard]] QList<qint64> foldOptions();
/// "三折 · 6面" for 3; a count without a numeral is written in digits ("2折 · 4面").
[[nodiscard]] QString foldOptionLabel(qint64 folds);
/// The display word of a project status; an unknown word comes back unchanged.
[[nodiscard]] QString statusLabel(const QString& status);

} // namespace FoldCatalog

/// Body of the create call. Absent texts are left out of the JSON.
struct FoldGenerateBody {
    QString theme;
    std::optional<QString> brand;
    std::optional<QString> content;
    qint64 folds = 0;
    QString designMode;

    static auto jsonFields()
    {
        using B = FoldGenerateBody;
        return std::tuple { Json::required("theme", &B::theme), Json::optional("brand", &B::brand),
            Json::optional("content", &B::content), Json::required("folds", &B::folds),
            Json::required("designMode", &B::designMode) };
    }
    bool operator==(const FoldGenerateBody&) const = default;
};

/// The edited content of one panel. Only present fields are sent; a present
/// empty text or list is sent as such.
struct FoldPanelPatch {
    qint64 index = 0;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> body;
    std::optional<QString> footer;
    std::optional<QList<FoldStat>> stats;
    std::optional<QString> designBrief;

    static auto jsonFields()
    {
        using P = FoldPanelPatch;
        return std::tuple { Json::required("index", &P::index), Json::optional("title", &P::title),
            Json::optional("subtitle", &P::subtitle), Json::optional("body", &P::body),
            Json::optional("footer", &P::footer), Json::optional("stats", &P::stats),
            Json::optional("designBrief", &P::designBrief) };
    }
    bool operator==(const FoldPanelPatch&) const = default;
};

/// Body of the panel-save call: the client sends one patch per call.
struct FoldPanelPatchBody {
    using PanelPatch = FoldPanelPatch;
    QList<FoldPanelPatch> panels;

    static auto jsonFields() { return std::tuple { Json::required("panels", &FoldPanelPatchBody::panels) }; }
    bool operator==(const FoldPanelPatchBody&) const = default;
};

/// A body without fields, sent as {}.
struct EmptyBody {
    static auto jsonFields() { return std::tuple<> {}; }
    bool operator==(const EmptyBody&) const = default;
};

struct FoldProjectListResponse {
    QList<FoldProject> projects;
    static auto jsonFields() { return std::tuple { Json::required("projects", &FoldProjectListResponse::projects) }; }
    bool operator==(const FoldProjectListResponse&) const = default;
};

struct FoldProjectDetailResponse {
    FoldProject project;
    /// Whether the service renders the project's panels in the background now.
    std::optional<bool> rendering;
    static auto jsonFields()
    {
        return std::tuple { Json::required("project", &FoldProjectDetailResponse::project),
            Json::optional("rendering", &FoldProjectDetailResponse::rendering) };
    }
    bool operator==(const FoldProjectDetailResponse&) const = default;
};

struct FoldGenerateResponse {
    struct Billing {
        std::optional<qint64> estimated;
        std::optional<qint64> balance;
        std::optional<qint64> shortfall;
        std::optional<bool> rendering;
        static auto jsonFields()
        {
            return std::tuple { Json::optional("estimated", &Billing::estimated),
                Json::optional("balance", &Billing::balance), Json::optional("shortfall", &Billing::shortfall),
                Json::optional("rendering", &Billing::rendering) };
        }
        bool operator==(const Billing&) const = default;
    };
    struct LLMInfo {
        std::optional<QString> engine;
        std::optional<QString> engineLabel;
        static auto jsonFields()
        {
            return std::tuple { Json::optional("engine", &LLMInfo::engine),
                Json::optional("engineLabel", &LLMInfo::engineLabel) };
        }
        bool operator==(const LLMInfo&) const = default;
    };

    FoldProject project;
    std::optional<Billing> billing;
    std::optional<LLMInfo> llm;
    static auto jsonFields()
    {
        return std::tuple { Json::required("project", &FoldGenerateResponse::project),
            Json::optional("billing", &FoldGenerateResponse::billing),
            Json::optional("llm", &FoldGenerateResponse::llm) };
    }
    bool operator==(const FoldGenerateResponse&) const = default;

    /// The project was saved as a draft because the credits fell short.
    [[nodiscard]] bool keptAsDraftForCredits() const;
};

struct FoldRenderResponse {
    FoldProject project;
    std::optional<bool> rendering;
    static auto jsonFields()
    {
        return std::tuple { Json::required("project", &FoldRenderResponse::project),
            Json::optional("rendering", &FoldRenderResponse::rendering) };
    }
    bool operator==(const FoldRenderResponse&) const = default;
};

struct FoldPatchResponse {
    FoldProject project;
    /// The long image was composed again with the new texts.
    std::optional<bool> recomposed;
    static auto jsonFields()
    {
        return std::tuple { Json::required("project", &FoldPatchResponse::project),
            Json::optional("recomposed", &FoldPatchResponse::recomposed) };
    }
    bool operator==(const FoldPatchResponse&) const = default;
};

struct FoldPanelRegenerateResponse {
    FoldProject project;
    static auto jsonFields() { return std::tuple { Json::required("project", &FoldPanelRegenerateResponse::project) }; }
    bool operator==(const FoldPanelRegenerateResponse&) const = default;
};
