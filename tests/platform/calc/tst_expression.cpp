// Arithmetic expressions of calculated fields: values come in as variables,
// ";" separates function arguments, and anything that does not give a finite
// number is an error.

#include "platform/calc/Expression.h"

#include <QTest>

#include <cmath>

using zk::calc::Variable;

Q_DECLARE_METATYPE(QList<Variable>)

class TestExpression : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
    void variableNames_data();
    void variableNames();
};

void TestExpression::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<Variable>>("variables");
    QTest::addColumn<double>("result"); // NaN: an error
    const double error = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("precedence") << QStringLiteral("1 + 2 * 3 ^ 2") << QList<Variable>{} << 19.0;
    QTest::newRow("variables") << QStringLiteral("laenge * breite / 1000")
                               << QList<Variable>{{QStringLiteral("laenge"), 1250.0}, {QStringLiteral("breite"), 800.0}}
                               << 1000.0;
    QTest::newRow("function with ';'") << QStringLiteral("max(a; 3; b)")
                                       << QList<Variable>{{QStringLiteral("a"), 2.0}, {QStringLiteral("b"), 7.5}} << 7.5;
    QTest::newRow("rounding function") << QStringLiteral("rint(2.6)") << QList<Variable>{} << 3.0;
    QTest::newRow("comparison") << QStringLiteral("a > 2 ? 10 : 20") << QList<Variable>{{QStringLiteral("a"), 3.0}} << 10.0;
    QTest::newRow("',' is no separator") << QStringLiteral("max(1, 2)") << QList<Variable>{} << error;
    QTest::newRow("decimal comma") << QStringLiteral("1,5 * 2") << QList<Variable>{} << error;
    QTest::newRow("unknown variable") << QStringLiteral("a + x") << QList<Variable>{{QStringLiteral("a"), 1.0}} << error;
    QTest::newRow("syntax") << QStringLiteral("2 * / 3") << QList<Variable>{} << error;
    QTest::newRow("division by zero") << QStringLiteral("1 / a") << QList<Variable>{{QStringLiteral("a"), 0.0}} << error;
    QTest::newRow("root of a negative number") << QStringLiteral("sqrt(-4)") << QList<Variable>{} << error;
    QTest::newRow("empty") << QString() << QList<Variable>{} << error;
    QTest::newRow("second expression") << QStringLiteral("1, 2") << QList<Variable>{} << error;
    QTest::newRow("bad variable name") << QStringLiteral("1") << QList<Variable>{{QStringLiteral("a b"), 1.0}} << error;
}

void TestExpression::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QList<Variable>, variables);
    QFETCH(double, result);
    const zk::calc::Outcome outcome = zk::calc::evaluate(expression, variables);
    if (std::isnan(result)) {
        QVERIFY(!outcome.ok());
        QVERIFY(!outcome.error.isEmpty());
    } else {
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QCOMPARE(*outcome.value, result);
    }
}

void TestExpression::variableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letters") << QStringLiteral("laenge") << true;
    QTest::newRow("underscore and digits") << QStringLiteral("_feld2") << true;
    QTest::newRow("leading digit") << QStringLiteral("2feld") << false;
    QTest::newRow("umlaut") << QStringLiteral("länge") << false;
    QTest::newRow("operator") << QStringLiteral("a+b") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestExpression::variableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(zk::calc::isValidVariableName(name), valid);
}

QTEST_MAIN(TestExpression)
#include "tst_expression.moc"
